// Per-process CPU share between two successive queries of the same process.
#ifndef HOSTPROBE_SYSINFO_PROC_CPU_CACHE_H
#define HOSTPROBE_SYSINFO_PROC_CPU_CACHE_H

#include "sysinfo/sigar.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace hp::sysinfo {

class ProcCpuCache {
public:
    // CPU time used since the previous sample of the same process divided by
    // the time passed; 0 at the first sighting, when no time passed, and when
    // the pid now names another process (a different `startStamp`: any value
    // fixed for the life of one process, such as its start time).
    double share(sigar_pid_t pid, std::uint64_t startStamp, std::uint64_t cpuMs,
                 std::uint64_t nowNs);

    // Forgets every process not in `listed`.
    void keepOnly(const sigar_pid_t* listed, unsigned long count);

    std::size_t size() const { return samples_.size(); }

private:
    struct Sample {
        std::uint64_t startStamp;
        std::uint64_t cpuMs;
        std::uint64_t atNs;
    };

    std::unordered_map<sigar_pid_t, Sample> samples_;
    std::vector<sigar_pid_t> sortedScratch_;
};

}  // namespace hp::sysinfo

#endif
