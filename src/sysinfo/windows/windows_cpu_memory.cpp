// CPU time, processors, memory and swap on Windows.
#include "sysinfo/commit_swap.h"
#include "sysinfo/entry_chain.h"
#include "sysinfo/file_time.h"
#include "sysinfo/fixed_text.h"
#include "sysinfo/record_lists.h"
#include "sysinfo/registry_text.h"
#include "sysinfo/usage_percent.h"
#include "sysinfo/windows/windows_handle.h"

#include <winternl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::windows_host;

namespace {

constexpr char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr DWORD kRegistryTextBytes = 256;
constexpr ULONG kSystemPageFileInformation = 18;
// Room for the most page files Windows allows (16), each with its full path.
constexpr std::size_t kPageFileAnswerBytes = 16 * 1024;

std::uint64_t countOf(const FILETIME& time) { return joinHalves(time.dwHighDateTime, time.dwLowDateTime); }

class RegistryKey {
public:
    ~RegistryKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    LONG open(HKEY root, const char* path) { return RegOpenKeyExA(root, path, 0, KEY_READ, &key_); }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A string value; empty when it is missing or of another type.
std::string readText(HKEY key, const char* name) {
    char buffer[kRegistryTextBytes];
    DWORD type = 0;
    DWORD bytes = sizeof buffer;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return registryText(buffer, bytes);
}

// A 32-bit number value; 0 when it is missing or of another type.
int readNumber(HKEY key, const char* name) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD bytes = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof value) {
        return 0;
    }
    return static_cast<int>(value);
}

// Every processor of a Windows host is described alike by the first one's key.
int describeFirstProcessor(sigar_cpu_info_t& info) {
    RegistryKey key;
    if (const LONG status = key.open(HKEY_LOCAL_MACHINE, kProcessorKey)) {
        return static_cast<int>(status);
    }
    info = sigar_cpu_info_t{};
    copyText(info.vendor, readText(key.get(), "VendorIdentifier"));
    copyText(info.model, trimProcessorName(readText(key.get(), "ProcessorNameString")));
    info.mhz = readNumber(key.get(), "~MHz");
    return 0;
}

// The page files' size and use, in bytes, from ntdll's page-file query. No
// page file (paging turned off) is an empty answer, so swap is then all 0.
bool askPageFiles(sigar_t* sigar, sigar_swap_t& swap) {
    unsigned char answer[kPageFileAnswerBytes];
    ULONG written = 0;
    if (querySystemInformation(sigar, kSystemPageFileInformation, answer, sizeof answer, &written) < 0) {
        return false;
    }
    std::uint64_t totalPages = 0;
    std::uint64_t usedPages = 0;
    const std::size_t filled = written < sizeof answer ? written : sizeof answer;
    for (const ChainedEntry& entry : walkEntryChain(answer, filled, sizeof(SYSTEM_PAGEFILE_INFORMATION))) {
        SYSTEM_PAGEFILE_INFORMATION file;
        std::memcpy(&file, answer + entry.offset, sizeof file);
        totalPages += file.CurrentSize;
        usedPages += file.TotalUsed < file.CurrentSize ? file.TotalUsed : file.CurrentSize;
    }
    swap = sigar_swap_t{totalPages * sigar->pageSize, usedPages * sigar->pageSize,
                        (totalPages - usedPages) * sigar->pageSize};
    return true;
}

int readMemoryStatus(MEMORYSTATUSEX& status) {
    status = MEMORYSTATUSEX{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? 0 : lastErrorStatus();
}

}  // namespace

extern "C" {

// GetSystemTimes' kernel time includes the idle time, which is taken out so
// that the counters do not overlap. Windows keeps no nice, wait, interrupt or
// stolen time apart from these three.
int sigar_cpu_get(sigar_t* sigar, sigar_cpu_t* cpu) {
    if (sigar == nullptr || cpu == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    FILETIME idle{}, kernel{}, user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) {
        return lastErrorStatus();
    }
    const std::uint64_t idleTime = countOf(idle);
    const std::uint64_t kernelTime = countOf(kernel);
    sigar_cpu_t sample{};
    sample.user = hundredNsToMs(countOf(user));
    sample.sys = hundredNsToMs(kernelTime > idleTime ? kernelTime - idleTime : 0);
    sample.idle = hundredNsToMs(idleTime);
    sample.total = sample.user + sample.sys + sample.idle;
    *cpu = sample;
    return SIGAR_OK;
}

int sigar_cpu_info_list_get(sigar_t* sigar, sigar_cpu_info_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    sigar_cpu_info_t first{};
    if (const int status = describeFirstProcessor(first)) {
        return status;
    }
    // Every processor group: a host with more than 64 logical processors has
    // several, and GetSystemInfo counts only the caller's.
    return fillList(list, std::vector<sigar_cpu_info_t>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), first));
}

int sigar_cpu_info_list_destroy(sigar_t* sigar, sigar_cpu_info_list_t* list) {
    return destroyList(sigar, list);
}

// Windows' available memory already counts the standby cache, which it gives
// up on demand, so it is the actual free memory; plain free is the same figure.
int sigar_mem_get(sigar_t* sigar, sigar_mem_t* mem) {
    if (sigar == nullptr || mem == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    MEMORYSTATUSEX status;
    if (const int failed = readMemoryStatus(status)) {
        return failed;
    }
    *mem = memoryUse(status.ullTotalPhys, status.ullAvailPhys, status.ullAvailPhys);
    return SIGAR_OK;
}

// Swap is the page files: their current size and the part of it that holds
// paged-out memory. Where the page files cannot be asked (Wine), the memory
// commit figures give their size and the least they must hold.
int sigar_swap_get(sigar_t* sigar, sigar_swap_t* swap) {
    if (sigar == nullptr || swap == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    sigar_swap_t result{};
    if (!askPageFiles(sigar, result)) {
        MEMORYSTATUSEX status;
        if (const int failed = readMemoryStatus(status)) {
            return failed;
        }
        result = swapFromCommit(status.ullTotalPhys, status.ullTotalPageFile, status.ullAvailPageFile);
    }
    *swap = result;
    return SIGAR_OK;
}

}  // extern "C"
