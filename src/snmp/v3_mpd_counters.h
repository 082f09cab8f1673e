// The message counters the SNMPv3 message processing model keeps itself: the
// RFC 3412 snmpMPDStats and its share of snmpInASNParseErrs (RFC 3418), which
// the snmp group adds to the count of the SNMPv1/v2c decoder.
#pragma once

#include <atomic>
#include <cstdint>

namespace Snmp_pp {

// snmpMPDStats (RFC 3412 §5); its counters are .1.0, .2.0 and .3.0 below it.
constexpr const char* kSnmpMpdStatsOid = "1.3.6.1.6.3.11.2.1";

struct V3MpdCounters {
  std::atomic<std::uint32_t> snmpUnknownSecurityModels{0};
  std::atomic<std::uint32_t> snmpInvalidMsgs{0};
  std::atomic<std::uint32_t> snmpUnknownPDUHandlers{0};
  // SNMPv3 messages (and their security parameters and plaintext ScopedPDUs)
  // that did not decode.
  std::atomic<std::uint32_t> snmpInASNParseErrs{0};
};

}  // namespace Snmp_pp
