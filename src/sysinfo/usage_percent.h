// The memory figures and percentages the backends report of memory and file
// systems, computed alike on every platform.
#ifndef HOSTPROBE_SYSINFO_USAGE_PERCENT_H
#define HOSTPROBE_SYSINFO_USAGE_PERCENT_H

#include "sysinfo/sigar.h"

#include <cstdint>

namespace hp::sysinfo {

// `part` as a percentage of `whole`; 0 when `whole` is 0.
double percentOf(std::uint64_t part, std::uint64_t whole);

// The memory record of a host's total, available (free plus what the system
// gives back on demand) and free bytes. A host may report more available or
// free than in all (some container emulations of /proc/meminfo do): that
// counts as all of it free, so used memory is 0 and never wraps around.
sigar_mem_t memoryUse(std::uint64_t total, std::uint64_t available, std::uint64_t free);

// A file system's use as a share of what ordinary users can fill (used plus
// available), as df shows it.
double fileSystemUsePercent(std::uint64_t used, std::uint64_t available);

}  // namespace hp::sysinfo

#endif
