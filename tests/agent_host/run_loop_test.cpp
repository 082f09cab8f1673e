#include "agent_host/run_loop.h"

#include <gtest/gtest.h>

namespace {

TEST(RefreshTick, DueOnlyStrictlyMoreThan2500MsAfterTheLastTick) {
  struct Case {
    std::uint64_t nLast, nNow;
    bool bDue;
  } cases[] = {
      {0, 2500, false},            // the clock has not passed the interval since its epoch
      {0, 2501, true},             // the first pass ticks at once
      {10000, 12500, false},       // exactly 2500 ms later
      {10000, 12501, true},        // 2501 ms later
      {10000, 10000, false},
      {10000, 9000, false},        // a reading behind the last tick never ticks
      {UINT64_C(1) << 40, (UINT64_C(1) << 40) + 2501, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isRefreshDue(c.nLast, c.nNow), c.bDue) << c.nLast << " -> " << c.nNow;
  }
}

}  // namespace
