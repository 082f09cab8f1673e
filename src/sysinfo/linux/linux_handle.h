// The Linux backend's handle: one mutex held for the whole of each call, the
// libproc2 contexts, the clock facts taken once, /proc and the process state,
// and the network-interface state.
#ifndef HOSTPROBE_SYSINFO_LINUX_LINUX_HANDLE_H
#define HOSTPROBE_SYSINFO_LINUX_LINUX_HANDLE_H

#include "sysinfo/linux/net_dev_parser.h"
#include "sysinfo/linux/proc_files.h"
#include "sysinfo/nt_library.h"
#include "sysinfo/proc_cpu_cache.h"
#include "sysinfo/sigar.h"

#include <cstdint>
#include <mutex>
#include <string>

#include <time.h>

struct stat_info;
struct meminfo_info;

namespace hp::sysinfo::linux_host {

// The clock's reading in nanoseconds.
std::uint64_t clockNs(clockid_t clock);

// The last read of a /proc/PID/stat.
struct ProcStatRead {
    bool valid = false;  // false after a failed read
    sigar_pid_t pid = 0;
    ProcStat stat;
    std::uint64_t readAtNs = 0;  // CLOCK_MONOTONIC right after the read
};

}  // namespace hp::sysinfo::linux_host

struct sigar_t {
    std::mutex mutex;
    stat_info* cpuTimes = nullptr;  // libproc2 contexts are not shared between handles
    meminfo_info* memory = nullptr;
    long ticksPerSecond = 100;
    long pageSize = 4096;
    // Reads a clock in nanoseconds; tests replace it to step the wall clock.
    std::uint64_t (*readClockNs)(clockid_t clock) = &hp::sysinfo::linux_host::clockNs;
    hp::sysinfo::ProcCpuCache procCpu;
    std::string scratch;  // reused buffer for /proc reads
    int procDir = -1;     // /proc: per-process files are opened below it, not by their whole path
    // Between a process list query and the list's release, the stat record
    // read last answers the state and CPU queries of its pid, so a scan reads
    // each process's stat once.
    bool procListHeld = false;
    hp::sysinfo::linux_host::ProcStatRead procStat;
    hp::sysinfo::NtLibrary ntLibrary;  // stays unloaded: Linux has no such library
    int netSocket = -1;   // for interface ioctls, opened on first use
    // Counters of every interface, read once by an interface list query and
    // served to the counter queries until that list is destroyed.
    hp::sysinfo::linux_host::InterfaceCounters netCounters;
    bool netCountersHeld = false;
};

namespace hp::sysinfo::linux_host {

using HandleLock = std::lock_guard<std::mutex>;

std::uint64_t ticksToMs(const sigar_t* sigar, std::uint64_t ticks);

// The calendar time of boot in ms, read anew on every call so that process
// start times follow a step of the wall clock (time synchronisation).
std::uint64_t bootEpochMs(const sigar_t* sigar);

}  // namespace hp::sysinfo::linux_host

#endif
