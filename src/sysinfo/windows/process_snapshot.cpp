/*
 * Turns one answer of the system process-information query into per-pid records. parse walks the
 * chained process entries, copies each fixed record out of the buffer, and derives name, state
 * letter, CPU times, start time and memory. reserve only grows the reused word buffer, and each
 * parse replaces records_ and pids_ wholesale, keeping pids_ in answer order. find looks a record
 * up by pid.
 */
#include "sysinfo/windows/process_snapshot.h"

#include "platform/windows/wide_text.h"
#include "sysinfo/entry_chain.h"
#include "sysinfo/file_time.h"
#include "sysinfo/thread_states.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <new>

// Ties the listed SDK enumerators to the shared constants, so stateOf can hand raw state and
// wait-reason values to processStateLetter.
static_assert(static_cast<unsigned>(StateInitialized) == hp::sysinfo::kThreadInitialized &&
                  static_cast<unsigned>(StateRunning) == hp::sysinfo::kThreadRunning &&
                  static_cast<unsigned>(StateTerminated) == hp::sysinfo::kThreadTerminated &&
                  static_cast<unsigned>(StateWait) == hp::sysinfo::kThreadWaiting &&
                  static_cast<unsigned>(StateTransition) == hp::sysinfo::kThreadTransition &&
                  static_cast<unsigned>(Suspended) == hp::sysinfo::kWaitSuspended &&
                  static_cast<unsigned>(WrSuspended) == hp::sysinfo::kWaitWrSuspended,
              "thread states and wait reasons as documented");

namespace hp::sysinfo::windows_host {
namespace {

// The name of the process with pid 0, which the query leaves unnamed.
constexpr char kIdleProcessName[] = "System Idle Process";

// Wine packs the records without aligning them, so each fixed part is copied
// out before it is read.
template <class Record>
Record copyOf(const unsigned char* at) {
    Record record;
    std::memcpy(&record, at, sizeof record);
    return record;
}

// LARGE_INTEGER holds a signed count; the cast reads it as unsigned.
std::uint64_t countOf(const LARGE_INTEGER& value) { return static_cast<std::uint64_t>(value.QuadPart); }

// The image name when its characters lie wholly inside the answer.
std::string nameOf(const SYSTEM_PROCESS_INFORMATION& process, const unsigned char* begin, std::size_t bytes) {
    const auto* text = reinterpret_cast<const unsigned char*>(process.ImageName.Buffer);
    const std::size_t length = process.ImageName.Length;
    // The name must start inside the answer and end within it: a 10-byte name starting 4 bytes
    // before the end of the answer fails the last test, since 10 > 4.
    if (text == nullptr || length == 0 || text < begin || text > begin + bytes ||
        length > static_cast<std::size_t>(begin + bytes - text)) {
        return {};
    }
    // An odd byte length drops its last byte.
    std::wstring name(length / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), text, name.size() * sizeof(wchar_t));
    return platform::utf8Of(name.data(), name.size());
}

// The thread records follow the process record; they are cut to the room
// the process record has before the next one.
char stateOf(sigar_pid_t pid, const SYSTEM_PROCESS_INFORMATION& process, const unsigned char* at,
             std::size_t entryBytes, std::vector<ThreadSample>& threads) {
    // If an entry holds the process record, three thread records and 5 spare bytes, room is 3, so
    // a NumberOfThreads of 40 reads only 3 threads.
    const std::size_t room = (entryBytes - sizeof(SYSTEM_PROCESS_INFORMATION)) / sizeof(SYSTEM_THREAD_INFORMATION);
    const std::size_t count = process.NumberOfThreads < room ? process.NumberOfThreads : room;
    const unsigned char* first = at + sizeof(SYSTEM_PROCESS_INFORMATION);
    // The caller's vector is reused for every process, so its storage is allocated once per parse
    // rather than once per process.
    threads.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const auto thread = copyOf<SYSTEM_THREAD_INFORMATION>(first + i * sizeof(SYSTEM_THREAD_INFORMATION));
        threads.push_back(ThreadSample{thread.ThreadState, thread.WaitReason});
    }
    return processStateLetter(pid, threads.data(), threads.size());
}

}  // namespace

bool ProcessSnapshot::reserve(std::size_t bytes) {
    const std::size_t words = (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    // Never shrinks, so capacity stays at the largest answer reserved so far.
    if (words <= words_.size()) {
        return true;
    }
    try {
        words_.resize(words);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ProcessSnapshot::parse(std::size_t bytes, std::uint64_t takenAtNs, std::uint64_t nowFileTime) {
    records_.clear();
    pids_.clear();
    const unsigned char* begin = buffer();
    std::vector<ThreadSample> threads;
    for (const ChainedEntry& entry : walkEntryChain(begin, bytes, sizeof(SYSTEM_PROCESS_INFORMATION))) {
        const unsigned char* at = begin + entry.offset;
        const auto process = copyOf<SYSTEM_PROCESS_INFORMATION>(at);
        // The pid arrives in a handle-typed field and is cast through ULONG_PTR to a number.
        const auto pid = static_cast<sigar_pid_t>(reinterpret_cast<ULONG_PTR>(process.UniqueProcessId));
        ProcessRecord record;
        record.name = pid == 0 ? kIdleProcessName : nameOf(process, begin, bytes);
        record.state = stateOf(pid, process, at, entry.bytes, threads);
        record.userMs = hundredNsToMs(countOf(process.UserTime));
        record.systemMs = hundredNsToMs(countOf(process.KernelTime));
        // Wine leaves the creation time of some processes unwritten; a time
        // after now is such a one, to be asked of the process itself.
        const std::uint64_t created = countOf(process.CreateTime);
        record.createTime = created <= nowFileTime ? created : 0;
        record.workingSetBytes = process.VirtualMemoryCounters.WorkingSetSize;
        record.privateBytes = process.VirtualMemoryCounters.PagefileUsage;
        // A pid seen twice keeps its first record and is listed once.
        if (records_.emplace(pid, std::move(record)).second) {
            pids_.push_back(pid);
        }
    }
    // Set only after every record is in, so taken() and takenAtNs() describe the records find
    // returns.
    takenAtNs_ = takenAtNs;
    taken_ = true;
}

const ProcessRecord* ProcessSnapshot::find(sigar_pid_t pid) const {
    const auto found = records_.find(pid);
    return found == records_.end() ? nullptr : &found->second;
}

}  // namespace hp::sysinfo::windows_host
