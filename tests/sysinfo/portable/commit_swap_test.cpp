#include "sysinfo/commit_swap.h"

#include <gtest/gtest.h>

namespace {

using hp::sysinfo::swapFromCommit;

constexpr std::uint64_t kGiB = 1ull << 30;

struct CommitCase {
    const char* what;
    std::uint64_t physical, limit, available;
    std::uint64_t total, used, free;
};

TEST(SwapFromCommit, PageFilesAreTheLimitBeyondPhysicalMemory) {
    const CommitCase cases[] = {
        {"commit fits in memory", 16 * kGiB, 20 * kGiB, 12 * kGiB, 4 * kGiB, 0, 4 * kGiB},
        {"commit spills into the page files", 16 * kGiB, 20 * kGiB, 1 * kGiB, 4 * kGiB, 3 * kGiB, 1 * kGiB},
        {"limit reached", 16 * kGiB, 20 * kGiB, 0, 4 * kGiB, 4 * kGiB, 0},
        {"no page file", 16 * kGiB, 16 * kGiB, 10 * kGiB, 0, 0, 0},
        {"limit a page above memory (Wine)", 25274540032ull, 25274548224ull, 19482099712ull, 8192, 0, 8192},
        {"available above the limit", 16 * kGiB, 20 * kGiB, 21 * kGiB, 4 * kGiB, 0, 4 * kGiB},
        {"limit below memory", 16 * kGiB, 8 * kGiB, 1 * kGiB, 0, 0, 0},
    };
    for (const CommitCase& c : cases) {
        const sigar_swap_t swap = swapFromCommit(c.physical, c.limit, c.available);
        EXPECT_EQ(swap.total, c.total) << c.what;
        EXPECT_EQ(swap.used, c.used) << c.what;
        EXPECT_EQ(swap.free, c.free) << c.what;
    }
}

}  // namespace
