// CPU time, processors, memory and swap on Linux. Time and memory counters
// come from libproc2's *_select calls: its *_get calls re-read only when the
// wall-clock second changes and answer stale values in between.
#include "sysinfo/fixed_text.h"
#include "sysinfo/linux/cpuinfo_parser.h"
#include "sysinfo/linux/file_reader.h"
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/record_lists.h"
#include "sysinfo/usage_percent.h"

#include <libproc2/meminfo.h>
#include <libproc2/stat.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::linux_host;

namespace {

constexpr std::uint64_t kBytesPerKiB = 1024;

// The eight counters of the summary "cpu" line; their sum is the total. Guest
// time is already inside user and nice, so it is not added again.
stat_item kCpuTimeItems[] = {STAT_TIC_USER, STAT_TIC_NICE,    STAT_TIC_SYSTEM,  STAT_TIC_IDLE,
                             STAT_TIC_IOWAIT, STAT_TIC_IRQ, STAT_TIC_SOFTIRQ, STAT_TIC_STOLEN};
enum CpuTimeSlot { kUser, kNice, kSystem, kIdle, kIowait, kIrq, kSoftIrq, kStolen };

meminfo_item kMemoryItems[] = {MEMINFO_MEM_TOTAL, MEMINFO_MEM_AVAILABLE, MEMINFO_MEM_FREE};
enum MemorySlot { kMemTotal, kMemAvailable, kMemFree };

meminfo_item kSwapItems[] = {MEMINFO_SWAP_TOTAL, MEMINFO_SWAP_FREE, MEMINFO_SWAP_USED};
enum SwapSlot { kSwapTotal, kSwapFree, kSwapUsed };

template <std::size_t N>
constexpr int countOf(const stat_item (&)[N]) { return static_cast<int>(N); }
template <std::size_t N>
constexpr int countOf(const meminfo_item (&)[N]) { return static_cast<int>(N); }

int failureStatus() { return errno != 0 ? errno : EIO; }

std::uint64_t kib(const meminfo_stack* stack, int slot) {
    return static_cast<std::uint64_t>(stack->head[slot].result.ul_int) * kBytesPerKiB;
}

// The rated (base) clock where cpufreq gives it: its maximum is the boost
// clock on many hosts, and "cpu MHz" moves with scaling, so without a base
// clock every processor reports what /proc/cpuinfo says of the first one.
int ratedMhz(const CpuInfoEntry& entry, int firstProcessorMhz) {
    std::string text;
    const std::string path =
        "/sys/devices/system/cpu/cpu" + entry.processor + "/cpufreq/base_frequency";
    if (readWholeFile(path.c_str(), text) == 0) {
        const int mhz = mhzFromKiloHertz(text);
        if (mhz >= 0) {
            return mhz;
        }
    }
    return firstProcessorMhz;
}

std::vector<sigar_cpu_info_t> toRecords(const std::vector<CpuInfoEntry>& entries) {
    std::vector<sigar_cpu_info_t> records;
    records.reserve(entries.size());
    for (const CpuInfoEntry& entry : entries) {
        sigar_cpu_info_t record{};
        copyText(record.vendor, entry.vendor);
        copyText(record.model, entry.model);
        record.mhz = ratedMhz(entry, entries.front().mhz);
        records.push_back(record);
    }
    return records;
}

}  // namespace

extern "C" {

int sigar_cpu_get(sigar_t* sigar, sigar_cpu_t* cpu) {
    if (sigar == nullptr || cpu == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    errno = 0;
    const stat_stack* stack = procps_stat_select(sigar->cpuTimes, kCpuTimeItems, countOf(kCpuTimeItems));
    if (stack == nullptr) {
        return failureStatus();
    }
    auto ms = [&](int slot) { return ticksToMs(sigar, stack->head[slot].result.ull_int); };
    sigar_cpu_t sample{};
    sample.user = ms(kUser);
    sample.nice = ms(kNice);
    sample.sys = ms(kSystem);
    sample.idle = ms(kIdle);
    sample.wait = ms(kIowait);
    sample.irq = ms(kIrq);
    sample.soft_irq = ms(kSoftIrq);
    sample.stolen = ms(kStolen);
    sample.total = sample.user + sample.nice + sample.sys + sample.idle + sample.wait + sample.irq +
                   sample.soft_irq + sample.stolen;
    *cpu = sample;
    return SIGAR_OK;
}

int sigar_mem_get(sigar_t* sigar, sigar_mem_t* mem) {
    if (sigar == nullptr || mem == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    errno = 0;
    const meminfo_stack* stack = procps_meminfo_select(sigar->memory, kMemoryItems, countOf(kMemoryItems));
    if (stack == nullptr) {
        return failureStatus();
    }
    *mem = memoryUse(kib(stack, kMemTotal), kib(stack, kMemAvailable), kib(stack, kMemFree));
    return SIGAR_OK;
}

int sigar_swap_get(sigar_t* sigar, sigar_swap_t* swap) {
    if (sigar == nullptr || swap == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    errno = 0;
    const meminfo_stack* stack = procps_meminfo_select(sigar->memory, kSwapItems, countOf(kSwapItems));
    if (stack == nullptr) {
        return failureStatus();
    }
    *swap = sigar_swap_t{kib(stack, kSwapTotal), kib(stack, kSwapUsed), kib(stack, kSwapFree)};
    return SIGAR_OK;
}

int sigar_cpu_info_list_get(sigar_t* sigar, sigar_cpu_info_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    if (const int status = readWholeFile("/proc/cpuinfo", sigar->scratch)) {
        return status;
    }
    return fillList(list, toRecords(parseCpuInfo(sigar->scratch)));
}

int sigar_cpu_info_list_destroy(sigar_t* sigar, sigar_cpu_info_list_t* list) {
    return destroyList(sigar, list);
}

}  // extern "C"
