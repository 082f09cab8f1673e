#include "host_mib/refresh_throttle.h"

#include <chrono>
#include <utility>

namespace zph_net {

std::uint64_t steadyClockMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CRefreshThrottle::CRefreshThrottle(std::uint64_t nIntervalMs, MillisecondClock clock)
    : m_nIntervalMs(nIntervalMs), m_clock(std::move(clock)) {}

bool CRefreshThrottle::pass() {
  const std::uint64_t nNow = m_clock();
  if (nNow < m_nLastRefresh + m_nIntervalMs) return false;
  m_nLastRefresh = nNow;
  return true;
}

}  // namespace zph_net
