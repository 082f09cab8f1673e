#include "snmp/message.h"

namespace Snmp_pp {

namespace {

// The outer SEQUENCE must span the datagram exactly.
BerStatus open_message(const unsigned char* data, std::size_t size, BerReader& inside) {
  BerReader whole(data, size);
  const BerStatus status = whole.read_sequence(inside);
  if (status != BER_OK) return status;
  return whole.expect_end();
}

bool is_v1_value(unsigned char syntax) {
  return syntax != sNMP_SYNTAX_CNTR64 && !is_exception_syntax(syntax);
}

bool fits_v1(const Pdu& pdu) {
  if (pdu.type == sNMP_PDU_GETBULK) return false;
  for (const Vb& vb : pdu.vbs) {
    if (!is_v1_value(vb.get_syntax())) return false;
  }
  return true;
}

}  // namespace

MessageStatus peek_message_version(const unsigned char* data, std::size_t size,
                                   std::int32_t& version) {
  BerReader inside;
  if (open_message(data, size, inside) != BER_OK) return MESSAGE_PARSE_ERROR;
  if (inside.read_integer(version) != BER_OK) return MESSAGE_PARSE_ERROR;
  if (version == version3) return MESSAGE_VERSION3;
  if (version == version1 || version == version2c) return MESSAGE_OK;
  return MESSAGE_BAD_VERSION;
}

MessageStatus decode_community_message(const unsigned char* data, std::size_t size,
                                       CommunityMessage& message) {
  BerReader inside;
  if (open_message(data, size, inside) != BER_OK) return MESSAGE_PARSE_ERROR;
  if (inside.read_integer(message.version) != BER_OK) return MESSAGE_PARSE_ERROR;
  if (message.version == version3) return MESSAGE_VERSION3;
  if (message.version != version1 && message.version != version2c) return MESSAGE_BAD_VERSION;
  if (inside.read_octet_string(message.community) != BER_OK) return MESSAGE_PARSE_ERROR;
  if (inside.read_pdu(message.pdu) != BER_OK) return MESSAGE_PARSE_ERROR;
  if (message.version == version1 && !fits_v1(message.pdu)) return MESSAGE_PARSE_ERROR;
  return MESSAGE_OK;
}

BerStatus encode_community_message(const CommunityMessage& message,
                                   std::vector<unsigned char>& out) {
  out.clear();
  BerWriter writer(out);
  const std::size_t mark = writer.begin_sequence();
  writer.write_integer(message.version);
  writer.write_octets(message.community.data(), message.community.len());
  const BerStatus status = writer.write_pdu(message.pdu);
  if (status != BER_OK) return status;
  writer.end_constructed(mark);
  return BER_OK;
}

Pdu make_too_big_response(const Pdu& request, std::int32_t version) {
  Pdu response;
  response.type = sNMP_PDU_RESPONSE;
  response.request_id = request.request_id;
  response.error_status = SNMP_ERROR_TOO_BIG;
  response.error_index = 0;
  if (version == version1) response.vbs = request.vbs;
  return response;
}

ResponseEncoding encode_response(const CommunityMessage& response, const Pdu& request,
                                 std::size_t limit, std::vector<unsigned char>& out) {
  if (encode_community_message(response, out) != BER_OK) return RESPONSE_ENCODE_ERROR;
  if (!exceeds_limit(out, limit)) return RESPONSE_ENCODED;
  CommunityMessage too_big;
  too_big.version = response.version;
  too_big.community = response.community;
  too_big.pdu = make_too_big_response(request, response.version);
  if (encode_community_message(too_big, out) != BER_OK) return RESPONSE_ENCODE_ERROR;
  if (!exceeds_limit(out, limit)) return RESPONSE_TOO_BIG;
  out.clear();
  return RESPONSE_DROPPED;
}

}  // namespace Snmp_pp
