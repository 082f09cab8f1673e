#include "sysinfo/proc_cpu_cache.h"

#include <algorithm>

namespace hp::sysinfo {
namespace {

constexpr double kNanosecondsPerMillisecond = 1e6;

}  // namespace

double ProcCpuCache::share(sigar_pid_t pid, std::uint64_t startStamp, std::uint64_t cpuMs,
                           std::uint64_t nowNs) {
    const Sample current{startStamp, cpuMs, nowNs};
    auto [slot, firstSighting] = samples_.try_emplace(pid, current);
    if (firstSighting) {
        return 0.0;
    }
    const Sample previous = slot->second;
    if (previous.startStamp != startStamp) {
        slot->second = current;
        return 0.0;
    }
    if (nowNs <= previous.atNs) {
        return 0.0;
    }
    slot->second = current;
    if (cpuMs <= previous.cpuMs) {
        return 0.0;
    }
    const double elapsedMs = static_cast<double>(nowNs - previous.atNs) / kNanosecondsPerMillisecond;
    return static_cast<double>(cpuMs - previous.cpuMs) / elapsedMs;
}

void ProcCpuCache::keepOnly(const sigar_pid_t* listed, unsigned long count) {
    sortedScratch_.assign(listed, listed + count);
    // A Linux list comes in ascending order already.
    if (!std::is_sorted(sortedScratch_.begin(), sortedScratch_.end())) {
        std::sort(sortedScratch_.begin(), sortedScratch_.end());
    }
    for (auto it = samples_.begin(); it != samples_.end();) {
        if (std::binary_search(sortedScratch_.begin(), sortedScratch_.end(), it->first)) {
            ++it;
        } else {
            it = samples_.erase(it);
        }
    }
}

}  // namespace hp::sysinfo
