/*
 * Shared percentage and memory-record helpers: memoryUse clamps the reported figures to the total
 * before subtracting, and file-system use divides by used plus available.
 */
#include "sysinfo/usage_percent.h"

namespace hp::sysinfo {

double percentOf(std::uint64_t part, std::uint64_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

namespace {

std::uint64_t atMost(std::uint64_t value, std::uint64_t limit) { return value < limit ? value : limit; }

}  // namespace

sigar_mem_t memoryUse(std::uint64_t total, std::uint64_t available, std::uint64_t free) {
    sigar_mem_t record{};
    record.total = total;
    record.actual_free = atMost(available, total);
    // Clamping first keeps this subtraction from wrapping: with a total of 8 GiB and 9 GiB
    // available, actual_free is 8 GiB and actual_used is 0.
    record.actual_used = total - record.actual_free;
    record.free = atMost(free, total);
    record.used = total - record.free;
    // The percentage follows actual_used, not used.
    record.used_percent = percentOf(record.actual_used, total);
    return record;
}

double fileSystemUsePercent(std::uint64_t used, std::uint64_t available) {
    return percentOf(used, used + available);
}

}  // namespace hp::sysinfo
