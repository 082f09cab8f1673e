// libFuzzer target: any datagram must decode or be refused without a fault,
// and whatever decodes must survive an encode/decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "snmp/message.h"

namespace {

using Snmp_pp::CommunityMessage;

bool same_message(const CommunityMessage& a, const CommunityMessage& b) {
  if (a.version != b.version || a.community != b.community) return false;
  if (a.pdu.type != b.pdu.type || a.pdu.request_id != b.pdu.request_id) return false;
  if (a.pdu.error_status != b.pdu.error_status || a.pdu.error_index != b.pdu.error_index) {
    return false;
  }
  if (a.pdu.vbs.size() != b.pdu.vbs.size()) return false;
  for (std::size_t i = 0; i < a.pdu.vbs.size(); ++i) {
    if (a.pdu.vbs[i].get_oid() != b.pdu.vbs[i].get_oid()) return false;
    if (!a.pdu.vbs[i].get_value().equals(b.pdu.vbs[i].get_value())) return false;
  }
  return true;
}

void check_round_trip(const CommunityMessage& decoded) {
  std::vector<unsigned char> encoded;
  if (Snmp_pp::encode_community_message(decoded, encoded) != Snmp_pp::BER_OK) std::abort();
  CommunityMessage again;
  if (Snmp_pp::decode_community_message(encoded.data(), encoded.size(), again) !=
      Snmp_pp::MESSAGE_OK) {
    std::abort();
  }
  if (!same_message(decoded, again)) std::abort();
  std::vector<unsigned char> reencoded;
  if (Snmp_pp::encode_community_message(again, reencoded) != Snmp_pp::BER_OK) std::abort();
  if (reencoded != encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t version = 0;
  const Snmp_pp::MessageStatus peeked = Snmp_pp::peek_message_version(data, size, version);
  CommunityMessage message;
  const Snmp_pp::MessageStatus status = Snmp_pp::decode_community_message(data, size, message);
  if (status == Snmp_pp::MESSAGE_OK) check_round_trip(message);
  // The version check alone never contradicts the full decode.
  if (status == Snmp_pp::MESSAGE_BAD_VERSION || status == Snmp_pp::MESSAGE_VERSION3) {
    if (peeked != status) std::abort();
  }
  return 0;
}
