#include "host_mib/refresh_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fake_clock.h"

namespace zph_net {
namespace {

using test::FakeClock;

struct ThrottleStep {
  std::uint64_t nNowMs;
  bool bRefreshes;
};

struct ThrottleCase {
  const char* pszName;
  std::uint64_t nIntervalMs;
  std::vector<ThrottleStep> steps;
};

TEST(RefreshThrottle, RefreshesFromExactlyOneIntervalAfterTheLastRefresh) {
  const ThrottleCase cases[] = {
      {"boundary", 1000, {{5000, true}, {5999, false}, {6000, true}}},
      {"repeated reads within the interval", 1000, {{5000, true}, {5001, false}, {5500, false}, {5999, false}, {7000, true}}},
      {"first read before the clock reached the interval", 10000, {{9999, false}, {10000, true}}},
      {"late read restarts the interval from itself", 1000, {{5000, true}, {8500, true}, {9000, false}, {9500, true}}},
      {"same millisecond twice", 2500, {{40000, true}, {40000, false}}},
  };
  for (const ThrottleCase& c : cases) {
    FakeClock clock(0);
    CRefreshThrottle throttle(c.nIntervalMs, clock.source());
    for (const ThrottleStep& step : c.steps) {
      clock.set(step.nNowMs);
      EXPECT_EQ(throttle.pass(), step.bRefreshes) << c.pszName << " at " << step.nNowMs;
    }
  }
}

TEST(RefreshThrottle, DefaultClockIsSteadyClockInWholeMilliseconds) {
  using namespace std::chrono;
  const auto before = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  const std::uint64_t nNow = steadyClockMs();
  const auto after = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  EXPECT_LE(static_cast<std::uint64_t>(before), nNow);
  EXPECT_LE(nNow, static_cast<std::uint64_t>(after));
}

}  // namespace
}  // namespace zph_net
