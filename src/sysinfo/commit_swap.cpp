#include "sysinfo/commit_swap.h"

namespace hp::sysinfo {
namespace {

std::uint64_t excess(std::uint64_t value, std::uint64_t base) { return value > base ? value - base : 0; }

}  // namespace

sigar_swap_t swapFromCommit(std::uint64_t totalPhysical, std::uint64_t commitLimit,
                            std::uint64_t commitAvailable) {
    const std::uint64_t total = excess(commitLimit, totalPhysical);
    const std::uint64_t committed = excess(commitLimit, commitAvailable);
    const std::uint64_t overflow = excess(committed, totalPhysical);
    const std::uint64_t used = overflow < total ? overflow : total;
    return sigar_swap_t{total, used, total - used};
}

}  // namespace hp::sysinfo
