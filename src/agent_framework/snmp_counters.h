// The SNMP message counters of RFC 3418 (snmp group) and RFC 3412 (MPD), kept
// process-wide because the receive loop and the workers update them at once.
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
  // RFC 3412 snmpMPDStats
  std::atomic<std::uint32_t> unknownSecurityModels{0};
  std::atomic<std::uint32_t> invalidMsgs{0};
  std::atomic<std::uint32_t> unknownPDUHandlers{0};
  // RFC 3413 context counters
  std::atomic<std::uint32_t> unavailableContexts{0};
  std::atomic<std::uint32_t> unknownContexts{0};

  static SnmpCounters& instance();
};

}  // namespace Agentpp
