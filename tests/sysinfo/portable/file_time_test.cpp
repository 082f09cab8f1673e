#include "sysinfo/file_time.h"

#include <gtest/gtest.h>

namespace {

using namespace hp::sysinfo;

TEST(FileTime, HalvesJoinHighFirst) {
    EXPECT_EQ(joinHalves(0, 0), 0u);
    EXPECT_EQ(joinHalves(0, 0xffffffffu), 0xffffffffull);
    EXPECT_EQ(joinHalves(1, 2), 0x100000002ull);
    EXPECT_EQ(joinHalves(0xffffffffu, 0xffffffffu), 0xffffffffffffffffull);
}

TEST(FileTime, DurationsTruncateToWholeMilliseconds) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 0}, {9999, 0}, {10000, 1}, {15625000, 1562}, {0xffffffffffffffffull, 1844674407370955ull},
    };
    for (const auto& [hundredNs, ms] : cases) {
        EXPECT_EQ(hundredNsToMs(hundredNs), ms) << hundredNs;
    }
}

TEST(FileTime, InstantsCountFrom1970) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {116444736000000000ull, 0},                  // 1970-01-01 00:00:00
        {116444736000009999ull, 0},
        {116444736000010000ull, 1},
        {132539328000000000ull, 1609459200000ull},   // 2021-01-01 00:00:00 UTC
        {133801632001234567ull, 1735689600123ull},   // 2025-01-01 00:00:00.123 UTC
        {0, 0},                                      // 1601: before the epoch
        {116444735999999999ull, 0},
    };
    for (const auto& [fileTime, ms] : cases) {
        EXPECT_EQ(fileTimeToEpochMs(fileTime), ms) << fileTime;
    }
}

}  // namespace
