// SNMPv1 and SNMPv2c messages (RFC 1157, RFC 1901): SEQUENCE { version,
// community, PDU }, and the tooBig fallback for responses (RFC 3416 §4.2.1,
// RFC 1157 §4.1.2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "snmp/ber.h"
#include "snmp/pdu.h"
#include "snmp/smi.h"

namespace Snmp_pp {

// msgVersion values on the wire.
enum SnmpVersion : std::int32_t { version1 = 0, version2c = 1, version3 = 3 };

// The largest IPv4 UDP payload; also the agent's snmpEngineMaxMessageSize.
constexpr std::size_t kAgentMaxMessageSize = 65507;

struct CommunityMessage {
  std::int32_t version = version2c;
  OctetStr community;
  Pdu pdu;
};

// What decoding found, so the receiver can count snmpInASNParseErrs and
// snmpInBadVersions apart and hand SNMPv3 messages to the v3 layer.
enum MessageStatus : int {
  MESSAGE_OK = 0,
  MESSAGE_VERSION3 = 1,        // a well-framed message of version 3; nothing else was read
  MESSAGE_PARSE_ERROR = -1,    // not BER, not the message layout, or trailing octets
  MESSAGE_BAD_VERSION = -2,    // well-framed, but a version other than 0, 1 or 3
};

// Reads the outer SEQUENCE and the version only.
MessageStatus peek_message_version(const unsigned char* data, std::size_t size,
                                   std::int32_t& version);

// Decodes a whole v1/v2c message. An SNMPv1 message carrying GetBulk, an
// exception value or a Counter64 is a parse error (RFC 3584 §4.1); so is the
// v1 Trap PDU, which no part of this agent reads.
MessageStatus decode_community_message(const unsigned char* data, std::size_t size,
                                       CommunityMessage& message);

// Replaces the contents of out with the encoded message.
BerStatus encode_community_message(const CommunityMessage& message,
                                   std::vector<unsigned char>& out);

inline bool exceeds_limit(const std::vector<unsigned char>& encoded, std::size_t limit) {
  return encoded.size() > limit;
}

// The tooBig answer to request: v2c (and v3) carry no bindings, v1 echoes the
// request's bindings.
Pdu make_too_big_response(const Pdu& request, std::int32_t version);

enum ResponseEncoding : int {
  RESPONSE_ENCODED = 0,   // out holds the response
  RESPONSE_TOO_BIG = 1,   // out holds the tooBig form
  RESPONSE_DROPPED = 2,   // not even the tooBig form fits: count snmpSilentDrops, send nothing
  RESPONSE_ENCODE_ERROR = -1,
};

// Encodes response within limit octets, falling back to the tooBig form
// answering request. GetBulk responses are to be cut to fit beforehand
// (RFC 3416 §4.2.3); this function does not know which bindings may go.
ResponseEncoding encode_response(const CommunityMessage& response, const Pdu& request,
                                 std::size_t limit, std::vector<unsigned char>& out);

}  // namespace Snmp_pp
