// The Linux backend's handle: one mutex held for the whole of each call, the
// libproc2 contexts, the clock facts taken once, and the process CPU cache.
#ifndef HOSTPROBE_SYSINFO_LINUX_LINUX_HANDLE_H
#define HOSTPROBE_SYSINFO_LINUX_LINUX_HANDLE_H

#include "sysinfo/proc_cpu_cache.h"
#include "sysinfo/sigar.h"

#include <cstdint>
#include <mutex>
#include <string>

struct stat_info;
struct meminfo_info;

struct sigar_t {
    std::mutex mutex;
    stat_info* cpuTimes = nullptr;  // libproc2 contexts are not shared between handles
    meminfo_info* memory = nullptr;
    long ticksPerSecond = 100;
    long pageSize = 4096;
    std::uint64_t bootEpochMs = 0;  // CLOCK_REALTIME - CLOCK_BOOTTIME when opened
    hp::sysinfo::ProcCpuCache procCpu;
    std::string scratch;  // reused buffer for /proc reads
};

namespace hp::sysinfo::linux_host {

using HandleLock = std::lock_guard<std::mutex>;

std::uint64_t ticksToMs(const sigar_t* sigar, std::uint64_t ticks);

}  // namespace hp::sysinfo::linux_host

#endif
