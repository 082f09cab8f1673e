// snmpEngineBoots (RFC 3414 §2.2.2) kept between runs: read, increased and
// saved again at every start, before the engine answers anything, so that a
// message authenticated in an earlier run is outside the time window of
// every later one.
#pragma once

#include <cstdint>

#include "agent_framework/persistence.h"

namespace Agentpp {

// Reached, the count stays there (RFC 3414 §2.2.2).
constexpr std::uint32_t kMaxEngineBoots = 2147483647u;
// The count's file in its folder: "snmpEngineBoots.txt".
constexpr const char* kEngineBootsName = "snmpEngineBoots";

// A count that grows by one every second of the wall clock, for a start
// whose count cannot be read or kept: from 1 early in 2020 up to the maximum
// (reached in 2088).
std::uint32_t clock_engine_boots(std::int64_t unix_seconds);

// The count of this start: one more than the saved one (1 when none was
// saved, the clock's count when the saved file is unreadable), saved back.
// When it cannot be saved, one WARNING entry and the larger of it and the
// clock's count, so that the count still grows across restarts.
std::uint32_t next_engine_boots(const PersistenceFolder& folder, std::int64_t unix_seconds);

}  // namespace Agentpp
