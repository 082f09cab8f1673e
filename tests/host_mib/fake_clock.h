// A millisecond clock the test moves by hand; readable from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "host_mib/refresh_throttle.h"

namespace zph_net::test {

class FakeClock {
 public:
  explicit FakeClock(std::uint64_t nStartMs = 100000) : m_nNowMs(nStartMs) {}

  void set(std::uint64_t nNowMs) { m_nNowMs.store(nNowMs); }
  void advance(std::uint64_t nMs) { m_nNowMs.fetch_add(nMs); }
  std::uint64_t now() const { return m_nNowMs.load(); }
  MillisecondClock source() {
    return [this] { return now(); };
  }

 private:
  std::atomic<std::uint64_t> m_nNowMs;
};

}  // namespace zph_net::test
