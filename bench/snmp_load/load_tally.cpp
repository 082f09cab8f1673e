#include "load_tally.h"

#include <cstdint>
#include <limits>

namespace snmp_load {

void LoadTally::record(Outcome outcome, Clock::duration latency) {
  if (outcome == Outcome::lost) {
    ++lost_;
    return;
  }
  ++(outcome == Outcome::answered ? answered_ : refused_);
  if (latencies_ == nullptr || stored_ == capacity_) return;
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(latency).count();
  const std::int64_t most = std::numeric_limits<std::uint32_t>::max();
  latencies_[stored_++] = static_cast<std::uint32_t>(ns < 0 ? 0 : (ns > most ? most : ns));
}

}  // namespace snmp_load
