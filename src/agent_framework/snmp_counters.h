// The SNMP message counters of RFC 3418 (snmp group) and the RFC 3413 context
// counters, kept process-wide because the receive loop and the workers update
// them at once. The SNMPv3 model keeps its own (snmp/v3_mpd_counters.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace Agentpp {

struct SnmpCounters {
  std::atomic<std::uint32_t> inPkts{0};
  std::atomic<std::uint32_t> inBadVersions{0};
  std::atomic<std::uint32_t> inBadCommunityNames{0};
  std::atomic<std::uint32_t> inBadCommunityUses{0};
  std::atomic<std::uint32_t> inASNParseErrs{0};
  std::atomic<std::uint32_t> silentDrops{0};
  std::atomic<std::uint32_t> proxyDrops{0};
  // RFC 3413 context counters
  std::atomic<std::uint32_t> unavailableContexts{0};
  std::atomic<std::uint32_t> unknownContexts{0};

  static SnmpCounters& instance();
};

}  // namespace Agentpp
