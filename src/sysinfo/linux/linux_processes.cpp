// Processes on Linux, read from /proc directly: names and arguments stay raw
// bytes whatever the locale, and plain reads are far cheaper than libproc2's
// per-pid queries. State and CPU time come from /proc/PID/stat, which a scan
// of a held list reads once per process. Memory still comes from
// /proc/PID/statm: recent kernels give stat's resident pages from a quick
// approximate read of their per-CPU counters, tens of pages below statm's sum.
#include "sysinfo/fixed_text.h"
#include "sysinfo/linux/file_reader.h"
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/linux/proc_files.h"
#include "sysinfo/record_lists.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

using namespace hp::sysinfo;
using namespace hp::sysinfo::linux_host;

namespace {

constexpr unsigned long kFirstPidCapacity = 512;
constexpr std::size_t kPidDigits = 20;  // of the largest 64-bit number
constexpr std::size_t kPathBytes = 64;  // "PID/" and the longest file name read

// A directory name of digits only, or 0 (no process has pid 0 in /proc).
sigar_pid_t pidOfName(const char* name) {
    sigar_pid_t pid = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return 0;
        }
        pid = pid * 10 + static_cast<sigar_pid_t>(*c - '0');
    }
    return pid;
}

// The pids of /proc's directory, listed through the handle's own descriptor
// of it, so that the list and the per-process files come from one /proc.
int scanProcDirectory(const sigar_t* sigar, sigar_proc_list_t* list) {
    const int fd = openat(sigar->procDir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    DIR* proc = fdopendir(fd);
    if (proc == nullptr) {
        const int failure = errno;
        close(fd);
        return failure;
    }
    int status = 0;
    while (const dirent* entry = readdir(proc)) {
        const sigar_pid_t pid = pidOfName(entry->d_name);
        if (pid != 0 && (status = appendPid(list, pid)) != 0) {
            break;
        }
    }
    closedir(proc);
    return status;
}

// Reads /proc/PID/<file> into the handle's buffer. A process that is gone
// answers ENOENT (or ESRCH when it ended while being read).
int readProcFile(sigar_t* sigar, sigar_pid_t pid, const char* file) {
    char path[kPathBytes];
    char* end = std::to_chars(path, path + kPidDigits, pid).ptr;
    *end++ = '/';
    std::strcpy(end, file);
    return readProcessFileAt(sigar->procDir, path, sigar->scratch);
}

void dropProcStat(sigar_t* sigar) {
    sigar->procListHeld = false;
    sigar->procStat.valid = false;
}

// The stat record of `pid`: the one read last when a process list is held and
// that read was of the same pid, otherwise read now. A failed read leaves no
// record to serve, so every later query of the pid reads and fails anew.
int procStatOf(sigar_t* sigar, sigar_pid_t pid, const ProcStatRead*& record) {
    ProcStatRead& last = sigar->procStat;
    record = &last;
    if (sigar->procListHeld && last.valid && last.pid == pid) {
        return 0;
    }
    last.valid = false;
    if (const int status = readProcFile(sigar, pid, "stat")) {
        return status;
    }
    last.readAtNs = clockNs(CLOCK_MONOTONIC);
    if (!parseProcStat(sigar->scratch, last.stat)) {
        return EIO;
    }
    last.pid = pid;
    last.valid = true;
    return 0;
}

}  // namespace

extern "C" {

// The record is prepared before /proc is read, and released again on failure.
int sigar_proc_list_get(sigar_t* sigar, sigar_proc_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    dropProcStat(sigar);
    if (const int status = reservePidList(list, kFirstPidCapacity)) {
        return status;
    }
    if (const int status = scanProcDirectory(sigar, list)) {
        releaseList(list);
        return status;
    }
    sigar->procCpu.keepOnly(list->data, list->number);
    sigar->procListHeld = true;
    return SIGAR_OK;
}

int sigar_proc_list_destroy(sigar_t* sigar, sigar_proc_list_t* list) {
    return destroyList(sigar, list, [sigar] { dropProcStat(sigar); });
}

int sigar_proc_state_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_state_t* state) {
    if (sigar == nullptr || state == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    const ProcStatRead* record = nullptr;
    if (const int status = procStatOf(sigar, pid, record)) {
        return status;
    }
    copyText(state->name, record->stat.name);
    state->state = reportedState(record->stat.state);
    return SIGAR_OK;
}

// Kernel threads and zombies have an empty command line: no arguments, success.
int sigar_proc_args_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_args_t* args) {
    return fillArgs(sigar, args, [sigar, pid](std::vector<std::string>& words) {
        if (const int status = readProcFile(sigar, pid, "cmdline")) {
            return status;
        }
        words = splitCommandLine(sigar->scratch);
        return 0;
    });
}

int sigar_proc_args_destroy(sigar_t* sigar, sigar_proc_args_t* args) {
    return destroyList(sigar, args);
}

int sigar_proc_cpu_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_cpu_t* cpu) {
    if (sigar == nullptr || cpu == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    const ProcStatRead* record = nullptr;
    if (const int status = procStatOf(sigar, pid, record)) {
        return status;
    }
    const ProcStat& stat = record->stat;
    sigar_proc_cpu_t result{};
    result.user = ticksToMs(sigar, stat.userTicks);
    result.sys = ticksToMs(sigar, stat.systemTicks);
    result.total = ticksToMs(sigar, stat.userTicks + stat.systemTicks);
    result.start_time = bootEpochMs(sigar) + ticksToMs(sigar, stat.startTicks);
    result.percent = sigar->procCpu.share(pid, stat.startTicks, result.total, record->readAtNs);
    *cpu = result;
    return SIGAR_OK;
}

int sigar_proc_mem_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_mem_t* mem) {
    if (sigar == nullptr || mem == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    if (const int status = readProcFile(sigar, pid, "statm")) {
        return status;
    }
    const auto pages = parseProcStatm(sigar->scratch);
    if (!pages) {
        return EIO;
    }
    const auto pageBytes = static_cast<std::uint64_t>(sigar->pageSize);
    *mem = sigar_proc_mem_t{pages->sizePages * pageBytes, pages->residentPages * pageBytes};
    return SIGAR_OK;
}

}  // extern "C"
