#include "sysinfo/usage_percent.h"

#include <gtest/gtest.h>

namespace {

using hp::sysinfo::fileSystemUsePercent;
using hp::sysinfo::memoryUse;
using hp::sysinfo::percentOf;

TEST(UsagePercent, ShareOfTheWholeAndNothingOfAnEmptyWhole) {
    EXPECT_DOUBLE_EQ(percentOf(1, 4), 25.0);
    EXPECT_DOUBLE_EQ(percentOf(4, 4), 100.0);
    EXPECT_DOUBLE_EQ(percentOf(0, 4), 0.0);
    EXPECT_DOUBLE_EQ(percentOf(7, 0), 0.0);
}

// Blocks reserved for root count in neither used nor available.
TEST(UsagePercent, FileSystemUseIsOfWhatUsersCanFill) {
    EXPECT_DOUBLE_EQ(fileSystemUsePercent(30, 70), 30.0);
    EXPECT_DOUBLE_EQ(fileSystemUsePercent(50, 0), 100.0);
    EXPECT_DOUBLE_EQ(fileSystemUsePercent(0, 0), 0.0);
}

// Some container emulations of /proc/meminfo report more available (or
// free) memory than there is in all: used memory is then 0, not a
// wrapped-around difference, and the percentage follows it.
TEST(MemoryUse, UsedIsTheRestOfTheTotalAndNeverBelowZero) {
    const struct {
        const char* what;
        std::uint64_t total, available, free;
        std::uint64_t actualUsed, actualFree, used, freeOut;
        double percent;
    } cases[] = {
        {"ordinary", 1000, 600, 200, 400, 600, 800, 200, 40.0},
        {"nothing available", 1000, 0, 0, 1000, 0, 1000, 0, 100.0},
        {"all available", 1000, 1000, 1000, 0, 1000, 0, 1000, 0.0},
        {"more available than in all", 1000, 1500, 200, 0, 1000, 800, 200, 0.0},
        {"more free than in all", 1000, 600, 4000, 400, 600, 0, 1000, 40.0},
        {"no total", 0, 300, 300, 0, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        const sigar_mem_t mem = memoryUse(c.total, c.available, c.free);
        EXPECT_EQ(mem.total, c.total) << c.what;
        EXPECT_EQ(mem.actual_used, c.actualUsed) << c.what;
        EXPECT_EQ(mem.actual_free, c.actualFree) << c.what;
        EXPECT_EQ(mem.used, c.used) << c.what;
        EXPECT_EQ(mem.free, c.freeOut) << c.what;
        EXPECT_DOUBLE_EQ(mem.used_percent, c.percent) << c.what;
    }
}

}  // namespace
