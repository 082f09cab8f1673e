// SNMPv2c requests as encoded bytes with a slot for the request-id (the GET
// of sysDescr.0 and sysUpTime.0, or a GETBULK from one OID), and the few
// fields of a response the generator checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "load_tally.h"

namespace snmp_load {

// Request-ids are kept within [kFirstRequestId, 0x7FFFFFFF] so that their
// minimal BER encoding always takes four octets and can be patched in place.
constexpr std::uint32_t kFirstRequestId = 0x01000000;

class V2cRequest {
 public:
  // GET of sysDescr.0 and sysUpTime.0.
  static V2cRequest get_system(const std::string& community);
  // GETBULK, no non-repeaters, of the max_repetitions objects after the
  // dotted OID; an empty request when the OID is malformed.
  static V2cRequest bulk_after(const std::string& community, const std::string& dotted_oid, int max_repetitions);

  bool empty() const { return bytes_.empty(); }
  // How many variables a complete answer carries.
  int expected_varbinds() const { return expected_varbinds_; }
  // The encoded request carrying request_id.
  const std::vector<unsigned char>& with_request_id(std::uint32_t request_id);

 private:
  V2cRequest(const std::string& community, unsigned char pdu_type, std::uint32_t second, std::uint32_t third,
             const std::vector<std::vector<unsigned char>>& oids, int expected_varbinds);

  std::vector<unsigned char> bytes_;
  std::size_t request_id_at_ = 0;
  int expected_varbinds_ = 0;
};

struct V2cResponse {
  std::uint32_t request_id = 0;
  Outcome outcome = Outcome::refused;
};

// Reads a datagram as an SNMPv2c response; false when it is not one. The
// outcome is answered when it carries expected_varbinds values.
bool read_v2c_response(const unsigned char* data, std::size_t size, int expected_varbinds, V2cResponse& out);

}  // namespace snmp_load
