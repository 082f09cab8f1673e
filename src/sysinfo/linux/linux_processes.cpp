// Processes on Linux, read from /proc directly: names and arguments stay raw
// bytes whatever the locale, and plain reads are far cheaper than libproc2's
// per-pid queries.
#include "sysinfo/fixed_text.h"
#include "sysinfo/linux/file_reader.h"
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/linux/proc_files.h"
#include "sysinfo/record_lists.h"

#include <dirent.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

using namespace hp::sysinfo;
using namespace hp::sysinfo::linux_host;

namespace {

constexpr unsigned long kFirstPidCapacity = 512;
constexpr std::size_t kPathBytes = 64;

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

int scanProcDirectory(sigar_proc_list_t* list) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return errno;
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
    std::snprintf(path, sizeof path, "/proc/%llu/%s", static_cast<unsigned long long>(pid), file);
    return readWholeFile(path, sigar->scratch);
}

int readProcStat(sigar_t* sigar, sigar_pid_t pid, ProcStat& stat) {
    if (const int status = readProcFile(sigar, pid, "stat")) {
        return status;
    }
    auto parsed = parseProcStat(sigar->scratch);
    if (!parsed) {
        return EIO;
    }
    stat = std::move(*parsed);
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
    if (const int status = reservePidList(list, kFirstPidCapacity)) {
        return status;
    }
    if (const int status = scanProcDirectory(list)) {
        releaseList(list);
        return status;
    }
    sigar->procCpu.keepOnly(list->data, list->number);
    return SIGAR_OK;
}

int sigar_proc_list_destroy(sigar_t* sigar, sigar_proc_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    releaseList(list);
    return SIGAR_OK;
}

int sigar_proc_state_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_state_t* state) {
    if (sigar == nullptr || state == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    ProcStat stat;
    if (const int status = readProcStat(sigar, pid, stat)) {
        return status;
    }
    copyText(state->name, stat.name);
    state->state = reportedState(stat.state);
    return SIGAR_OK;
}

// Kernel threads and zombies have an empty command line: no arguments, success.
int sigar_proc_args_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_args_t* args) {
    if (args == nullptr) {
        return EINVAL;
    }
    markReleased(args);
    if (sigar == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    if (const int status = readProcFile(sigar, pid, "cmdline")) {
        return status;
    }
    return fillList(args, splitCommandLine(sigar->scratch));
}

int sigar_proc_args_destroy(sigar_t* sigar, sigar_proc_args_t* args) {
    if (sigar == nullptr || args == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    releaseList(args);
    return SIGAR_OK;
}

int sigar_proc_cpu_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_cpu_t* cpu) {
    if (sigar == nullptr || cpu == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    ProcStat stat;
    if (const int status = readProcStat(sigar, pid, stat)) {
        return status;
    }
    sigar_proc_cpu_t result{};
    result.user = ticksToMs(sigar, stat.userTicks);
    result.sys = ticksToMs(sigar, stat.systemTicks);
    result.total = ticksToMs(sigar, stat.userTicks + stat.systemTicks);
    result.start_time = bootEpochMs(sigar) + ticksToMs(sigar, stat.startTicks);
    result.percent = sigar->procCpu.share(pid, stat.startTicks, result.total, clockNs(CLOCK_MONOTONIC));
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
