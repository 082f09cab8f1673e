#include "sysinfo/usage_percent.h"

#include <gtest/gtest.h>

namespace {

using hp::sysinfo::fileSystemUsePercent;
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

}  // namespace
