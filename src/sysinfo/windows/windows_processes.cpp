// Processes on Windows. A list query takes one snapshot of every process; the
// per-process queries that follow answer from it while it is fresh, so a
// whole table scan costs one system call plus one command-line read per
// process.
#include "sysinfo/command_line_words.h"
#include "sysinfo/file_time.h"
#include "sysinfo/fixed_text.h"
#include "sysinfo/record_lists.h"
#include "sysinfo/windows/process_command_line.h"
#include "sysinfo/windows/windows_handle.h"

#include <cerrno>
#include <chrono>
#include <limits>

using namespace hp::sysinfo;
using namespace hp::sysinfo::windows_host;

namespace {

constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
constexpr std::size_t kFirstSnapshotBytes = 256 * 1024;
// Processes start between the size query and the read: leave them room.
constexpr std::size_t kSnapshotSlackBytes = 64 * 1024;
constexpr int kSnapshotAttempts = 8;
// A per-process query older than this takes a new snapshot rather than answer stale figures.
constexpr std::uint64_t kSnapshotFreshNs = 1000000000ull;

std::uint64_t monotonicNs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::uint64_t nowFileTime() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return joinHalves(now.dwHighDateTime, now.dwLowDateTime);
}

int takeSnapshot(sigar_t* sigar) {
    ProcessSnapshot& snapshot = sigar->processes;
    std::size_t wanted = snapshot.capacity() == 0 ? kFirstSnapshotBytes : snapshot.capacity();
    for (int attempt = 0; attempt < kSnapshotAttempts; ++attempt) {
        if (!snapshot.reserve(wanted) || snapshot.capacity() > std::numeric_limits<ULONG>::max()) {
            return ENOMEM;
        }
        ULONG written = 0;
        const LONG status = querySystemInformation(
            sigar, kSystemProcessInformation, snapshot.buffer(), static_cast<ULONG>(snapshot.capacity()), &written);
        if (status >= 0) {
            snapshot.parse(written < snapshot.capacity() ? written : snapshot.capacity(), monotonicNs(),
                           nowFileTime());
            return 0;
        }
        if (status != kStatusInfoLengthMismatch) {
            return ntStatusToStatus(status);
        }
        const std::size_t needed = written > snapshot.capacity() ? written : snapshot.capacity() * 2;
        wanted = needed + kSnapshotSlackBytes;
    }
    return ERROR_INSUFFICIENT_BUFFER;
}

// The record of `pid` in a fresh snapshot, or the status why there is none.
int findProcess(sigar_t* sigar, sigar_pid_t pid, const ProcessRecord*& record) {
    const ProcessSnapshot& snapshot = sigar->processes;
    if (!snapshot.taken() || monotonicNs() - snapshot.takenAtNs() > kSnapshotFreshNs) {
        if (const int status = takeSnapshot(sigar)) {
            return status;
        }
    }
    record = snapshot.find(pid);
    return record == nullptr ? ESRCH : 0;
}

// The snapshot's creation time, or the process's own when the snapshot left it out.
std::uint64_t createTimeOf(sigar_pid_t pid, const ProcessRecord& record) {
    if (record.createTime != 0 || pid > MAXDWORD) {
        return record.createTime;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return 0;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    const BOOL known = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    return known ? joinHalves(created.dwHighDateTime, created.dwLowDateTime) : 0;
}

// The frame of the per-process queries answered from the snapshot: `fill`
// writes the answer from the process's record.
template <class Answer, class Fill>
int answerFromSnapshot(sigar_t* sigar, sigar_pid_t pid, Answer* answer, Fill fill) {
    if (sigar == nullptr || answer == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    const ProcessRecord* record = nullptr;
    if (const int status = findProcess(sigar, pid, record)) {
        return status;
    }
    fill(*record, *answer);
    return SIGAR_OK;
}

}  // namespace

extern "C" {

int sigar_proc_list_get(sigar_t* sigar, sigar_proc_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    if (const int status = takeSnapshot(sigar)) {
        return status;
    }
    const std::vector<sigar_pid_t>& pids = sigar->processes.pids();
    if (const int status = fillList(list, pids)) {
        return status;
    }
    sigar->procCpu.keepOnly(pids.data(), static_cast<unsigned long>(pids.size()));
    return SIGAR_OK;
}

int sigar_proc_list_destroy(sigar_t* sigar, sigar_proc_list_t* list) {
    return destroyList(sigar, list);
}

int sigar_proc_state_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_state_t* state) {
    return answerFromSnapshot(sigar, pid, state, [](const ProcessRecord& record, sigar_proc_state_t& answer) {
        copyText(answer.name, record.name);
        answer.state = record.state;
    });
}

int sigar_proc_args_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_args_t* args) {
    return fillArgs(sigar, args, [sigar, pid](std::vector<std::string>& words) {
        std::string commandLine;
        if (const int status = readProcessCommandLine(sigar, pid, commandLine)) {
            return status;
        }
        words = splitCommandLineWords(commandLine);
        return 0;
    });
}

int sigar_proc_args_destroy(sigar_t* sigar, sigar_proc_args_t* args) {
    return destroyList(sigar, args);
}

int sigar_proc_cpu_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_cpu_t* cpu) {
    return answerFromSnapshot(sigar, pid, cpu, [sigar, pid](const ProcessRecord& record, sigar_proc_cpu_t& answer) {
        const std::uint64_t createTime = createTimeOf(pid, record);
        answer = sigar_proc_cpu_t{};
        answer.user = record.userMs;
        answer.sys = record.systemMs;
        answer.total = record.userMs + record.systemMs;
        answer.start_time = fileTimeToEpochMs(createTime);
        answer.percent = sigar->procCpu.share(pid, createTime, answer.total, sigar->processes.takenAtNs());
    });
}

// Resident is the working set; size is the process's own committed memory,
// which Windows charges against the page files (a 64-bit process's virtual
// size counts reserved address space in terabytes and says nothing).
int sigar_proc_mem_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_mem_t* mem) {
    return answerFromSnapshot(sigar, pid, mem, [](const ProcessRecord& record, sigar_proc_mem_t& answer) {
        answer = sigar_proc_mem_t{record.privateBytes, record.workingSetBytes};
    });
}

}  // extern "C"
