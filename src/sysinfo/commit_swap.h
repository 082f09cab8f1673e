// Swap figures of a Windows host from its memory commit figures, for hosts
// whose page files cannot be asked one by one.
#ifndef HOSTPROBE_SYSINFO_COMMIT_SWAP_H
#define HOSTPROBE_SYSINFO_COMMIT_SWAP_H

#include "sysinfo/sigar.h"

#include <cstdint>

namespace hp::sysinfo {

// The commit limit is physical memory plus the page files, so the page files
// hold limit - physical bytes. Committed memory beyond physical memory must
// lie in them, which makes that excess the (lowest possible) used part. All
// figures in bytes; no page file gives 0, 0, 0.
sigar_swap_t swapFromCommit(std::uint64_t totalPhysical, std::uint64_t commitLimit,
                            std::uint64_t commitAvailable);

}  // namespace hp::sysinfo

#endif
