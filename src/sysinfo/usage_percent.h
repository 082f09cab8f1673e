// The percentages the backends report of memory and file systems, computed
// alike on every platform.
#ifndef HOSTPROBE_SYSINFO_USAGE_PERCENT_H
#define HOSTPROBE_SYSINFO_USAGE_PERCENT_H

#include <cstdint>

namespace hp::sysinfo {

// `part` as a percentage of `whole`; 0 when `whole` is 0.
double percentOf(std::uint64_t part, std::uint64_t whole);

// A file system's use as a share of what ordinary users can fill (used plus
// available), as df shows it.
double fileSystemUsePercent(std::uint64_t used, std::uint64_t available);

}  // namespace hp::sysinfo

#endif
