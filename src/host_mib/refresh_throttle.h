// One refresh per interval over a monotonic millisecond clock.
#pragma once

#include <cstdint>
#include <functional>

namespace zph_net {

// Whole milliseconds since a monotonic clock's epoch.
using MillisecondClock = std::function<std::uint64_t()>;

// std::chrono::steady_clock since its own epoch, truncated to milliseconds.
std::uint64_t steadyClockMs();

// The last-refresh time of one refresh. Not synchronised: the owner calls it
// under the lock that already serialises the refresh.
class CRefreshThrottle {
 public:
  explicit CRefreshThrottle(std::uint64_t nIntervalMs, MillisecondClock clock = steadyClockMs);

  // True when at least the interval has passed since the last refresh (the
  // first call passes once the clock has reached the interval). A passing call
  // stores now before the caller queries, so a failed query also waits a full
  // interval.
  bool pass();

 private:
  std::uint64_t m_nIntervalMs;
  MillisecondClock m_clock;
  std::uint64_t m_nLastRefresh = 0;
};

}  // namespace zph_net
