/*
 * Checks how sigar_cpu_perc_calculate turns two cumulative CPU counter samples into shares of the
 * growth between them. The first test walks a table of cases. When the total has not grown, the
 * call must return SIGAR_ENOSAMPLE and leave the output record alone; otherwise the user, sys,
 * idle and combined shares are compared with fractions worked out by hand. The second test feeds
 * counters that step back, a total smaller than its parts, and values near 2^62, and requires
 * every share to stay within 0 to 1.
 */
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a sample whose total is the sum of the eight counters, so the table stays consistent; a
// case that needs an inconsistent total writes the record out in full instead.
sigar_cpu_t sample(sigar_uint64_t user, sigar_uint64_t sys, sigar_uint64_t nice, sigar_uint64_t idle,
                   sigar_uint64_t wait, sigar_uint64_t irq, sigar_uint64_t softIrq, sigar_uint64_t stolen) {
    return sigar_cpu_t{user, sys, nice, idle, wait, irq, softIrq, stolen,
                       user + sys + nice + idle + wait + irq + softIrq + stolen};
}

struct PercCase {
    const char* what;
    sigar_cpu_t prev;
    sigar_cpu_t cur;
    int status;
    double user, sys, idle, combined;
};

TEST(CpuPercCalculate, SharesOfTheTotalGrowth) {
    const PercCase cases[] = {
        {"no time passed", sample(10, 10, 0, 80, 0, 0, 0, 0), sample(10, 10, 0, 80, 0, 0, 0, 0),
         SIGAR_ENOSAMPLE, 0, 0, 0, 0},
        {"total went backwards", sample(10, 10, 0, 80, 0, 0, 0, 0), sample(5, 5, 0, 40, 0, 0, 0, 0),
         SIGAR_ENOSAMPLE, 0, 0, 0, 0},
        {"busy is user+sys+nice+wait", sample(0, 0, 0, 0, 0, 0, 0, 0),
         sample(100, 200, 50, 500, 50, 40, 30, 30), 0, 0.1, 0.2, 0.5, 0.4},
        {"sys is system time only, irq apart", sample(0, 0, 0, 0, 0, 0, 0, 0),
         sample(0, 100, 0, 0, 0, 300, 0, 0), 0, 0.0, 0.25, 0.0, 0.25},
        {"steal leaves combined + idle below 1", sample(0, 0, 0, 0, 0, 0, 0, 0),
         sample(300, 0, 0, 500, 0, 0, 0, 200), 0, 0.3, 0.0, 0.5, 0.3},
        {"a counter stepping back counts as no growth", sample(100, 0, 0, 0, 50, 0, 0, 0),
         sample(200, 0, 0, 100, 40, 0, 0, 0), 0, 0.5, 0.0, 0.5, 0.5},
    };
    for (PercCase c : cases) {
        sigar_cpu_perc_t perc{};
        // A sentinel the function would overwrite on success, so the failure branch can tell
        // whether anything was written.
        perc.user = -1.0;
        ASSERT_EQ(sigar_cpu_perc_calculate(&c.prev, &c.cur, &perc), c.status) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(perc.user, -1.0) << c.what << ": a failed calculation leaves the shares untouched";
            continue;
        }
        EXPECT_DOUBLE_EQ(perc.user, c.user) << c.what;
        EXPECT_DOUBLE_EQ(perc.sys, c.sys) << c.what;
        EXPECT_DOUBLE_EQ(perc.idle, c.idle) << c.what;
        EXPECT_DOUBLE_EQ(perc.combined, c.combined) << c.what;
        EXPECT_TRUE(std::isfinite(perc.combined)) << c.what;
    }
}

double sumOfShares(const sigar_cpu_perc_t& perc) {
    return perc.user + perc.sys + perc.nice + perc.idle + perc.wait + perc.irq + perc.soft_irq + perc.stolen;
}

// The cases include a total of 1 set against parts that sum to 1200, and a user step of 2^61 set
// against idle +7 and wait +3. Neither sum reaches 2^64.
TEST(CpuPercCalculate, SharesStayWithinOneWhateverTheCountersDo) {
    const sigar_uint64_t kHuge = 1ull << 62;
    const struct {
        const char* what;
        sigar_cpu_t prev;
        sigar_cpu_t cur;
    } cases[] = {
        {"iowait steps far back while user grows", sample(0, 0, 0, 0, 600, 0, 0, 0),
         sample(1000, 0, 0, 0, 0, 0, 0, 0)},
        {"every counter but one steps back", sample(500, 500, 500, 500, 500, 500, 500, 0),
         sample(0, 0, 0, 0, 0, 0, 0, 4000)},
        {"the total says less than its parts", sigar_cpu_t{0, 0, 0, 0, 0, 0, 0, 0, 0},
         sigar_cpu_t{300, 300, 0, 300, 300, 0, 0, 0, 1}},
        {"counters near the end of their range", sample(kHuge, 0, 0, kHuge, 0, 0, 0, 0),
         sample(kHuge + kHuge / 2, 0, 0, kHuge + 7, 3, 0, 0, 0)},
    };
    for (auto c : cases) {
        sigar_cpu_perc_t perc{};
        ASSERT_EQ(sigar_cpu_perc_calculate(&c.prev, &c.cur, &perc), SIGAR_OK) << c.what;
        for (double value : {perc.user, perc.sys, perc.nice, perc.idle, perc.wait, perc.irq, perc.soft_irq,
                             perc.stolen, perc.combined}) {
            EXPECT_GE(value, 0.0) << c.what;
            EXPECT_LE(value, 1.0) << c.what;
        }
        // Rounding of the separate quotients may add a few units in the last place.
        EXPECT_LE(sumOfShares(perc), 1.0 + 1e-12) << c.what;
    }
}

}  // namespace
