// The Windows backend: its parsing of ntdll's process records, its handling
// of ntdll answers through the handle's function table, and its answers about
// the host it runs on (a Windows machine or a Wine prefix).
#include "sysinfo/windows/process_snapshot.h"
#include "sysinfo/windows/windows_handle.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hp::sysinfo::windows_host::ProcessRecord;
using hp::sysinfo::windows_host::ProcessSnapshot;

constexpr char kChildArgument[] = "--wait-to-be-ended";
constexpr ULONG kUserRequest = 6;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
constexpr LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022L);

// Builds the answer of a process query: records one after the other, each
// with its threads and its name, at the offsets the caller chooses.
class ProcessAnswer {
public:
    explicit ProcessAnswer(ProcessSnapshot& snapshot) : snapshot_(snapshot) { snapshot_.reserve(8192); }

    // Writes a record at `offset` pointing `next` bytes ahead (0: the last).
    void add(std::size_t offset, ULONG next, ULONG pid, std::vector<SYSTEM_THREAD_INFORMATION> threads,
             const std::wstring& name, ULONG claimedThreads) {
        unsigned char* at = snapshot_.buffer() + offset;
        SYSTEM_PROCESS_INFORMATION process{};
        process.NextEntryOffset = next;
        process.NumberOfThreads = claimedThreads;
        process.UniqueProcessId = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(pid));
        process.UserTime.QuadPart = 1234567;     // 123 ms
        process.KernelTime.QuadPart = 20000000;  // 2000 ms
        process.CreateTime.QuadPart = 133801632001234567ll;
        process.VirtualMemoryCounters.WorkingSetSize = 4096 * 3;
        process.VirtualMemoryCounters.PagefileUsage = 4096 * 2;
        unsigned char* text = at + sizeof process + threads.size() * sizeof(SYSTEM_THREAD_INFORMATION);
        std::memcpy(text, name.data(), name.size() * sizeof(wchar_t));
        process.ImageName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
        process.ImageName.Buffer = reinterpret_cast<PWSTR>(text);
        std::memcpy(at, &process, sizeof process);
        std::memcpy(at + sizeof process, threads.data(), threads.size() * sizeof(SYSTEM_THREAD_INFORMATION));
        end_ = offset + sizeof process + threads.size() * sizeof(SYSTEM_THREAD_INFORMATION) +
               name.size() * sizeof(wchar_t);
    }

    // Points the name of the record at `offset` outside the answer.
    void misplaceName(std::size_t offset) {
        SYSTEM_PROCESS_INFORMATION process;
        std::memcpy(&process, snapshot_.buffer() + offset, sizeof process);
        process.ImageName.Buffer = reinterpret_cast<PWSTR>(snapshot_.buffer() + snapshot_.capacity());
        std::memcpy(snapshot_.buffer() + offset, &process, sizeof process);
    }

    std::size_t end() const { return end_; }

private:
    ProcessSnapshot& snapshot_;
    std::size_t end_ = 0;
};

SYSTEM_THREAD_INFORMATION thread(ULONG state, ULONG waitReason) {
    SYSTEM_THREAD_INFORMATION info{};
    info.ThreadState = state;
    info.WaitReason = waitReason;
    return info;
}

TEST(ProcessSnapshot, ReadsPackedRecordsWithinTheAnswer) {
    ProcessSnapshot snapshot;
    ProcessAnswer answer(snapshot);
    // Offsets as Wine packs them: not multiples of 8.
    answer.add(0, 0, 0, {thread(StateRunning, 0)}, L"", 1);
    const std::size_t second = sizeof(SYSTEM_PROCESS_INFORMATION) + sizeof(SYSTEM_THREAD_INFORMATION) + 6;
    answer.add(second, 0, 8, {thread(StateWait, kUserRequest), thread(StateRunning, 0)}, L"caf\u00e9.exe", 2);
    const std::size_t third = answer.end() + 2;
    // Claims more threads than its record holds: only the one that fits is read.
    answer.add(third, 0, 12, {thread(StateWait, Suspended)}, L"held.exe", 40);
    answer.misplaceName(third);
    const ULONG toSecond = static_cast<ULONG>(second);
    const ULONG toThird = static_cast<ULONG>(third - second);
    std::memcpy(snapshot.buffer(), &toSecond, sizeof toSecond);
    std::memcpy(snapshot.buffer() + second, &toThird, sizeof toThird);

    snapshot.parse(answer.end(), 77, 133801632001234567ull);

    EXPECT_EQ(snapshot.pids(), (std::vector<sigar_pid_t>{0, 8, 12}));
    EXPECT_EQ(snapshot.takenAtNs(), 77u);
    const ProcessRecord* idle = snapshot.find(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->name, "System Idle Process");
    EXPECT_EQ(idle->state, 'I');
    const ProcessRecord* busy = snapshot.find(8);
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->name, "caf\xc3\xa9.exe");
    EXPECT_EQ(busy->state, 'R');
    EXPECT_EQ(busy->userMs, 123u);
    EXPECT_EQ(busy->systemMs, 2000u);
    EXPECT_EQ(busy->createTime, 133801632001234567ull);
    EXPECT_EQ(busy->workingSetBytes, 4096u * 3);
    EXPECT_EQ(busy->privateBytes, 4096u * 2);
    const ProcessRecord* held = snapshot.find(12);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->name, "") << "a name outside the answer is not read";
    EXPECT_EQ(held->state, 'T');
    EXPECT_EQ(snapshot.find(99), nullptr);
}

TEST(ProcessSnapshot, ACreationTimeAfterNowCountsAsUnknown) {
    ProcessSnapshot snapshot;
    ProcessAnswer answer(snapshot);
    answer.add(0, 0, 8, {thread(StateWait, kUserRequest)}, L"a.exe", 1);
    snapshot.parse(answer.end(), 1, 133801632001234566ull);
    ASSERT_NE(snapshot.find(8), nullptr);
    EXPECT_EQ(snapshot.find(8)->createTime, 0u);
}

// A stand-in for ntdll's system query: one process, 4242, once the buffer
// holds `needed` bytes; or always `failure` when that is set.
struct FakeQuery {
    static inline LONG failure = 0;
    static inline ULONG needed = 0;
    static inline int calls = 0;

    static LONG WINAPI query(ULONG, PVOID buffer, ULONG bytes, PULONG written) {
        ++calls;
        *written = needed;
        if (failure != 0) {
            return failure;
        }
        if (bytes < needed) {
            return kStatusInfoLengthMismatch;
        }
        SYSTEM_PROCESS_INFORMATION process{};
        process.UniqueProcessId = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(4242));
        std::memcpy(buffer, &process, sizeof process);
        *written = sizeof process;
        return 0;
    }
};

class FakedNtdll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sigar_open(&sigar_), SIGAR_OK);
        // A table already loaded is used as it stands.
        hp::sysinfo::NtLibrary& table = sigar_->ntLibrary;
        table.library = GetModuleHandleA(nullptr);
        table.ntQuerySystemInformation = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeQuery::query));
        FakeQuery::failure = 0;
        FakeQuery::needed = 0;
        FakeQuery::calls = 0;
    }
    void TearDown() override { sigar_close(sigar_); }
    sigar_t* sigar_ = nullptr;
};

TEST_F(FakedNtdll, AListQueryGrowsItsBufferUntilTheAnswerFits) {
    FakeQuery::needed = 3 * 1024 * 1024;
    sigar_proc_list_t list;
    ASSERT_EQ(sigar_proc_list_get(sigar_, &list), SIGAR_OK);
    EXPECT_EQ(FakeQuery::calls, 2) << "the first answer's size is enough, with room to spare";
    ASSERT_EQ(list.number, 1u);
    EXPECT_EQ(list.data[0], 4242u);
    sigar_proc_list_destroy(sigar_, &list);
}

TEST_F(FakedNtdll, AFailedListQueryAnswersTheWin32ErrorAndAReleasedList) {
    FakeQuery::failure = kStatusAccessDenied;
    sigar_proc_list_t list;
    list.number = 7;
    EXPECT_EQ(sigar_proc_list_get(sigar_, &list), ERROR_ACCESS_DENIED);
    EXPECT_EQ(list.number, 0u);
    EXPECT_EQ(list.data, nullptr);
    sigar_proc_state_t state;
    EXPECT_EQ(sigar_proc_state_get(sigar_, 4242, &state), ERROR_ACCESS_DENIED);
}

TEST_F(FakedNtdll, AnEndlesslyGrowingAnswerEndsInAFailure) {
    FakeQuery::failure = kStatusInfoLengthMismatch;
    FakeQuery::needed = 1024;
    sigar_proc_list_t list;
    EXPECT_EQ(sigar_proc_list_get(sigar_, &list), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(list.data, nullptr);
}

TEST(SharedNtdllTable, AFailedLoadAnswersMissingEntryPointsAndIsNotRetried) {
    sigar_t* sigar = nullptr;
    ASSERT_EQ(sigar_open(&sigar), SIGAR_OK);
    sigar->ntLibrary.loadFailed = true;
    sigar_proc_list_t list;
    EXPECT_EQ(sigar_proc_list_get(sigar, &list), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(sigar->ntLibrary.library, nullptr);
    sigar_sys_info_t info{};
    EXPECT_EQ(sigar_sys_info_get(sigar, &info), SIGAR_OK);
    EXPECT_STREQ(info.name, "") << "no identity without the library";
    sigar_close(sigar);
}

TEST(SharedNtdllTable, TheProcessQueriesAndTheIdentityLoadOneTable) {
    sigar_t* sigar = nullptr;
    ASSERT_EQ(sigar_open(&sigar), SIGAR_OK);
    EXPECT_EQ(sigar->ntLibrary.library, nullptr) << "nothing is loaded before it is needed";
    sigar_proc_list_t list;
    ASSERT_EQ(sigar_proc_list_get(sigar, &list), SIGAR_OK);
    sigar_proc_list_destroy(sigar, &list);
    const hp::sysinfo::NtLibrary loaded = sigar->ntLibrary;
    EXPECT_NE(loaded.ntQuerySystemInformation, nullptr);
    EXPECT_NE(loaded.ntQueryInformationProcess, nullptr);
    EXPECT_NE(loaded.rtlGetVersion, nullptr);
    sigar_sys_info_t info{};
    ASSERT_EQ(sigar_sys_info_get(sigar, &info), SIGAR_OK);
    EXPECT_STREQ(info.name, "Windows");
    EXPECT_EQ(sigar->ntLibrary.library, loaded.library);
    EXPECT_EQ(sigar->ntLibrary.rtlGetVersion, loaded.rtlGetVersion);
    sigar_close(sigar);
}

// The host itself.
class Host : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sigar_open(&sigar_), SIGAR_OK); }
    void TearDown() override { sigar_close(sigar_); }
    sigar_t* sigar_ = nullptr;
};

// Processors of every group, not only of the caller's.
TEST_F(Host, OneProcessorEntryPerProcessorDescribedByTheRegistry) {
    sigar_cpu_info_list_t list;
    ASSERT_EQ(sigar_cpu_info_list_get(sigar_, &list), SIGAR_OK);
    ASSERT_EQ(list.number, GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
    EXPECT_STRNE(list.data[0].vendor, "");
    EXPECT_NE(list.data[0].model[0], ' ') << "padding is trimmed";
    sigar_cpu_info_list_destroy(sigar_, &list);
}

TEST_F(Host, CpuTimeAddsUpAndGrows) {
    sigar_cpu_t first{};
    ASSERT_EQ(sigar_cpu_get(sigar_, &first), SIGAR_OK);
    EXPECT_EQ(first.total, first.user + first.sys + first.idle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    sigar_cpu_t later{};
    do {
        ASSERT_EQ(sigar_cpu_get(sigar_, &later), SIGAR_OK);
    } while (later.total == first.total && std::chrono::steady_clock::now() < deadline);
    EXPECT_GT(later.total, first.total);
    EXPECT_GE(later.user, first.user);
    EXPECT_GE(later.sys, first.sys);
    EXPECT_GE(later.idle, first.idle);
}

TEST_F(Host, MemoryIsTheSystemsAndSwapAddsUp) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    sigar_mem_t mem{};
    ASSERT_EQ(sigar_mem_get(sigar_, &mem), SIGAR_OK);
    EXPECT_EQ(mem.total, status.ullTotalPhys);
    EXPECT_EQ(mem.actual_used + mem.actual_free, mem.total);
    EXPECT_GT(mem.used_percent, 0.0);
    EXPECT_LT(mem.used_percent, 100.0);
    sigar_swap_t swap{};
    ASSERT_EQ(sigar_swap_get(sigar_, &swap), SIGAR_OK);
    EXPECT_EQ(swap.used + swap.free, swap.total);
}

TEST_F(Host, FixedDrivesAreMeasuredAndOthersNever) {
    sigar_file_system_list_t list;
    ASSERT_EQ(sigar_file_system_list_get(sigar_, &list), SIGAR_OK);
    bool sawSystemDrive = false;
    for (unsigned long i = 0; i < list.number; ++i) {
        sigar_file_system_t& fs = list.data[i];
        const bool fixed = GetDriveTypeA(fs.dir_name) == DRIVE_FIXED;
        EXPECT_EQ(fs.type == SIGAR_FSTYPE_LOCAL_DISK, fixed) << fs.dir_name;
        if (!fixed) {
            EXPECT_EQ(sigar_file_system_ping(sigar_, &fs), ENOTSUP) << fs.dir_name;
            continue;
        }
        EXPECT_EQ(sigar_file_system_ping(sigar_, &fs), SIGAR_OK) << fs.dir_name;
        sigar_file_system_usage_t usage{};
        ASSERT_EQ(sigar_file_system_usage_get(sigar_, fs.dir_name, &usage), SIGAR_OK) << fs.dir_name;
        EXPECT_GT(usage.total, 0u);
        EXPECT_EQ(usage.used + usage.free, usage.total);
        sawSystemDrive = sawSystemDrive || std::strcmp(fs.dir_name, "C:\\") == 0;
    }
    EXPECT_TRUE(sawSystemDrive);
    sigar_file_system_list_destroy(sigar_, &list);
    sigar_file_system_usage_t usage{};
    EXPECT_EQ(sigar_file_system_usage_get(sigar_, "\\\\no-such-server\\share", &usage), ENOTSUP);
}

TEST_F(Host, InterfacesIncludeTheLoopbackWithItsAddress) {
    sigar_net_interface_list_t list;
    ASSERT_EQ(sigar_net_interface_list_get(sigar_, &list), SIGAR_OK);
    bool sawLoopback = false;
    for (unsigned long i = 0; i < list.number; ++i) {
        sigar_net_interface_config_t config{};
        ASSERT_EQ(sigar_net_interface_config_get(sigar_, list.data[i], &config), SIGAR_OK) << list.data[i];
        EXPECT_STREQ(config.name, list.data[i]);
        sigar_net_interface_stat_t stat{};
        EXPECT_EQ(sigar_net_interface_stat_get(sigar_, list.data[i], &stat), SIGAR_OK) << list.data[i];
        if ((config.flags & SIGAR_IFF_LOOPBACK) != 0 && config.address.family == SIGAR_AF_INET) {
            char text[SIGAR_INET6_ADDRSTRLEN];
            sigar_net_address_to_string(sigar_, &config.address, text);
            EXPECT_STREQ(text, "127.0.0.1");
            sigar_net_address_to_string(sigar_, &config.netmask, text);
            EXPECT_STREQ(text, "255.0.0.0");
            sawLoopback = true;
        }
    }
    EXPECT_TRUE(sawLoopback);
    sigar_net_interface_stat_t stat{};
    EXPECT_EQ(sigar_net_interface_stat_get(sigar_, "no such interface", &stat), ENODEV);
    ASSERT_GT(list.number, 0u);
    const std::string first = list.data[0];
    sigar_net_interface_list_destroy(sigar_, &list);
    // Without a list the queries load the adapters themselves.
    EXPECT_EQ(sigar_net_interface_stat_get(sigar_, "no such interface", &stat), ENODEV);
    sigar_net_interface_config_t config{};
    EXPECT_EQ(sigar_net_interface_config_get(sigar_, first.c_str(), &config), SIGAR_OK);
    EXPECT_EQ(first, config.name);
    EXPECT_EQ(sigar_net_interface_stat_get(sigar_, first.c_str(), &stat), SIGAR_OK);
}

TEST_F(Host, TheHostNameIsTheComputersDnsName) {
    char expected[SIGAR_NAME_LEN] = {};
    DWORD length = sizeof expected;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameDnsHostname, expected, &length));
    sigar_net_info_t info{};
    ASSERT_EQ(sigar_net_info_get(sigar_, &info), SIGAR_OK);
    EXPECT_STREQ(info.host_name, expected);
}

// A copy of this program that waits until it is ended, started with arguments
// that need quoting.
class Child {
public:
    Child() {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string commandLine = std::string("\"") + self + "\" " + kChildArgument + " \"two words\" a\\\"b \"\" end";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &info_) != 0;
    }
    ~Child() {
        if (started_) {
            TerminateProcess(info_.hProcess, 0);
            WaitForSingleObject(info_.hProcess, INFINITE);
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
    }
    bool started() const { return started_; }
    sigar_pid_t pid() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

std::vector<std::string> argumentsOf(sigar_t* sigar, sigar_pid_t pid, int& status) {
    sigar_proc_args_t args;
    status = sigar_proc_args_get(sigar, pid, &args);
    std::vector<std::string> words(args.data, args.data + args.number);
    sigar_proc_args_destroy(sigar, &args);
    return words;
}

TEST_F(Host, AChildIsListedWithItsSplitArgumentsAndTimes) {
    Child child;
    ASSERT_TRUE(child.started());
    // A new process sets up its command line as it starts: wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> words;
    int status = 0;
    do {
        words = argumentsOf(sigar_, child.pid(), status);
    } while ((status != 0 || words.size() < 2) && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(status, SIGAR_OK);
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()),
              (std::vector<std::string>{kChildArgument, "two words", "a\"b", "", "end"}));

    sigar_proc_list_t list;
    ASSERT_EQ(sigar_proc_list_get(sigar_, &list), SIGAR_OK);
    const std::vector<sigar_pid_t> pids(list.data, list.data + list.number);
    sigar_proc_list_destroy(sigar_, &list);
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), GetCurrentProcessId()), pids.end());

    sigar_proc_state_t state{};
    ASSERT_EQ(sigar_proc_state_get(sigar_, child.pid(), &state), SIGAR_OK);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    EXPECT_EQ(std::string(self).substr(std::string(self).size() - std::strlen(state.name)), state.name);
    EXPECT_NE(std::string("RST").find(state.state), std::string::npos) << state.state;

    sigar_proc_cpu_t cpu{};
    ASSERT_EQ(sigar_proc_cpu_get(sigar_, child.pid(), &cpu), SIGAR_OK);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t nowMs =
        ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000ull) / 10000;
    EXPECT_LE(cpu.start_time, nowMs);
    EXPECT_GT(cpu.start_time + 60 * 1000, nowMs) << "started within the last minute";
    EXPECT_EQ(cpu.total, cpu.user + cpu.sys);

    sigar_proc_mem_t mem{};
    ASSERT_EQ(sigar_proc_mem_get(sigar_, child.pid(), &mem), SIGAR_OK);
    EXPECT_GT(mem.resident, 0u);
}

TEST_F(Host, AProcessThatIsGoneIsAFailureOfEachDetail) {
    const sigar_pid_t gone = 0xFFFFFFF0u;
    sigar_proc_state_t state{};
    EXPECT_EQ(sigar_proc_state_get(sigar_, gone, &state), ESRCH);
    sigar_proc_args_t args;
    EXPECT_NE(sigar_proc_args_get(sigar_, gone, &args), SIGAR_OK);
    EXPECT_EQ(args.data, nullptr);
    EXPECT_EQ(args.number, 0u);
    sigar_proc_cpu_t cpu{};
    EXPECT_EQ(sigar_proc_cpu_get(sigar_, gone, &cpu), ESRCH);
    sigar_proc_mem_t mem{};
    EXPECT_EQ(sigar_proc_mem_get(sigar_, gone, &mem), ESRCH);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kChildArgument) == 0) {
        // Ended by the parent test with TerminateProcess.
        WaitForSingleObject(GetCurrentProcess(), INFINITE);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
