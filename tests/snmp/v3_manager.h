// The manager's side of SNMPv3 for tests: builds requests with every field
// under the test's control (including wrong ones) and reads the agent's
// replies, with its own key handling so that it checks the agent rather than
// repeating it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/ber.h"
#include "snmp/pdu.h"
#include "snmp/usm_crypto.h"

namespace Snmp_pp {
namespace v3_test {

inline OctetStr text(const std::string& s) { return OctetStr(s); }

// 80 00 EA 60 04 "4700@probe": the layout the agent's engine IDs have.
inline OctetStr test_engine_id() {
  const unsigned char head[] = {0x80, 0x00, 0xEA, 0x60, 0x04};
  return OctetStr(std::string(reinterpret_cast<const char*>(head), sizeof head) + "4700@probe");
}

struct ManagerMessage {
  std::int32_t version = 3;
  std::int32_t msg_id = 4711;
  std::int32_t msg_max_size = 65507;
  std::vector<unsigned char> flags = {0x04};
  std::int32_t security_model = 3;
  OctetStr engine_id;
  std::int32_t engine_boots = 0;
  std::int32_t engine_time = 0;
  OctetStr user_name;
  std::vector<unsigned char> auth_params;  // replaced by the digest when auth_key is set
  std::vector<unsigned char> priv_params;  // replaced by the salt when priv_key is set
  OctetStr context_engine_id;
  OctetStr context_name;
  Pdu pdu;
  // Set: msgData is these octets as they stand instead of the ScopedPDU.
  std::vector<unsigned char> raw_msg_data;

  UsmHash hash = UsmHash::sha1;
  const UsmSecret* auth_key = nullptr;
  const UsmSecret* priv_key = nullptr;
  std::uint32_t salt_counter = 99;
};

inline Pdu get_pdu(std::int32_t request_id, const char* oid) {
  Pdu pdu;
  pdu.type = sNMP_PDU_GET;
  pdu.request_id = request_id;
  pdu.vbs.emplace_back(Oid(oid));
  return pdu;
}

inline std::vector<unsigned char> encode_scoped(const ManagerMessage& m) {
  std::vector<unsigned char> out;
  BerWriter writer(out);
  const std::size_t mark = writer.begin_sequence();
  writer.write_octets(m.context_engine_id.data(), m.context_engine_id.len());
  writer.write_octets(m.context_name.data(), m.context_name.len());
  writer.write_pdu(m.pdu);
  writer.end_constructed(mark);
  return out;
}

// Where msgAuthenticationParameters sit in an encoded message, or 0.
inline std::size_t auth_params_offset(const std::vector<unsigned char>& message) {
  BerReader whole(message.data(), message.size());
  BerReader inside, header, security, params;
  std::int32_t number = 0;
  const unsigned char* octets = nullptr;
  std::size_t length = 0;
  if (whole.read_sequence(inside) != BER_OK || inside.read_integer(number) != BER_OK ||
      inside.read_sequence(header) != BER_OK || inside.read_octets(octets, length) != BER_OK) {
    return 0;
  }
  security = BerReader(octets, length);
  OctetStr skipped;
  if (security.read_sequence(params) != BER_OK || params.read_octet_string(skipped) != BER_OK ||
      params.read_integer(number) != BER_OK || params.read_integer(number) != BER_OK ||
      params.read_octet_string(skipped) != BER_OK || params.read_octets(octets, length) != BER_OK) {
    return 0;
  }
  return static_cast<std::size_t>(octets - message.data());
}

inline std::vector<unsigned char> encode(ManagerMessage m) {
  std::vector<unsigned char> msg_data = m.raw_msg_data.empty() ? encode_scoped(m) : m.raw_msg_data;
  unsigned char salt[kUsmDesSaltLength];
  if (m.priv_key != nullptr) {
    usm_des_salt(static_cast<std::uint32_t>(m.engine_boots), m.salt_counter, salt);
    std::vector<unsigned char> ciphertext;
    usm_des_encrypt(*m.priv_key, salt, msg_data.data(), msg_data.size(), ciphertext);
    m.priv_params.assign(salt, salt + sizeof salt);
    msg_data.clear();
    BerWriter(msg_data).write_octets(ciphertext.data(), ciphertext.size());
  }
  if (m.auth_key != nullptr) m.auth_params.assign(kUsmAuthParamsLength, 0);

  std::vector<unsigned char> security;
  BerWriter sec(security);
  const std::size_t sec_mark = sec.begin_sequence();
  sec.write_octets(m.engine_id.data(), m.engine_id.len());
  sec.write_integer(m.engine_boots);
  sec.write_integer(m.engine_time);
  sec.write_octets(m.user_name.data(), m.user_name.len());
  sec.write_octets(m.auth_params.data(), m.auth_params.size());
  sec.write_octets(m.priv_params.data(), m.priv_params.size());
  sec.end_constructed(sec_mark);

  std::vector<unsigned char> out;
  BerWriter writer(out);
  const std::size_t mark = writer.begin_sequence();
  writer.write_integer(m.version);
  const std::size_t header = writer.begin_sequence();
  writer.write_integer(m.msg_id);
  writer.write_integer(m.msg_max_size);
  writer.write_octets(m.flags.data(), m.flags.size());
  writer.write_integer(m.security_model);
  writer.end_constructed(header);
  writer.write_octets(security.data(), security.size());
  out.insert(out.end(), msg_data.begin(), msg_data.end());
  writer.end_constructed(mark);

  if (m.auth_key != nullptr) {
    const std::size_t offset = auth_params_offset(out);
    usm_hmac96(m.hash, *m.auth_key, out.data(), out.size(), out.data() + offset);
  }
  return out;
}

// A reply of the agent, taken apart.
struct Reply {
  bool decoded = false;
  std::int32_t msg_id = 0;
  std::int32_t msg_max_size = 0;
  unsigned char flags = 0;
  std::int32_t security_model = 0;
  OctetStr engine_id;
  std::int32_t engine_boots = -1;
  std::int32_t engine_time = -1;
  OctetStr user_name;
  std::vector<unsigned char> auth_params;
  std::vector<unsigned char> priv_params;
  bool digest_ok = false;  // checked when an auth key is given
  OctetStr context_engine_id;
  OctetStr context_name;
  Pdu pdu;
};

inline Reply decode_reply(const std::vector<unsigned char>& message, const UsmSecret* auth_key = nullptr,
                          const UsmSecret* priv_key = nullptr, UsmHash hash = UsmHash::sha1) {
  Reply reply;
  BerReader whole(message.data(), message.size());
  BerReader inside, header, security, params;
  std::int32_t version = 0;
  const unsigned char* octets = nullptr;
  std::size_t length = 0;
  OctetStr flags;
  if (whole.read_sequence(inside) != BER_OK || inside.read_integer(version) != BER_OK ||
      inside.read_sequence(header) != BER_OK || header.read_integer(reply.msg_id) != BER_OK ||
      header.read_integer(reply.msg_max_size) != BER_OK || header.read_octet_string(flags) != BER_OK ||
      flags.len() != 1 || header.read_integer(reply.security_model) != BER_OK ||
      inside.read_octets(octets, length) != BER_OK) {
    return reply;
  }
  reply.flags = flags[0];
  security = BerReader(octets, length);
  const unsigned char* auth = nullptr;
  std::size_t auth_length = 0;
  const unsigned char* priv = nullptr;
  std::size_t priv_length = 0;
  if (security.read_sequence(params) != BER_OK || params.read_octet_string(reply.engine_id) != BER_OK ||
      params.read_integer(reply.engine_boots) != BER_OK || params.read_integer(reply.engine_time) != BER_OK ||
      params.read_octet_string(reply.user_name) != BER_OK || params.read_octets(auth, auth_length) != BER_OK ||
      params.read_octets(priv, priv_length) != BER_OK) {
    return reply;
  }
  reply.auth_params.assign(auth, auth + auth_length);
  reply.priv_params.assign(priv, priv + priv_length);
  if (auth_key != nullptr) {
    std::vector<unsigned char> zeroed = message;
    const std::size_t offset = static_cast<std::size_t>(auth - message.data());
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(offset),
              zeroed.begin() + static_cast<std::ptrdiff_t>(offset + auth_length), 0);
    reply.digest_ok = usm_hmac96_verify(hash, *auth_key, zeroed.data(), zeroed.size(), auth, auth_length);
  }
  std::vector<unsigned char> plaintext;
  BerReader scoped_reader;
  if ((reply.flags & 0x02) != 0) {
    if (priv_key == nullptr || inside.read_octets(octets, length) != BER_OK ||
        !usm_des_decrypt(*priv_key, priv, priv_length, octets, length, plaintext)) {
      return reply;
    }
    scoped_reader = BerReader(plaintext.data(), plaintext.size());
  } else {
    scoped_reader = inside;
  }
  BerReader scoped;
  if (scoped_reader.read_sequence(scoped) != BER_OK || scoped.read_octet_string(reply.context_engine_id) != BER_OK ||
      scoped.read_octet_string(reply.context_name) != BER_OK || scoped.read_pdu(reply.pdu) != BER_OK) {
    return reply;
  }
  reply.decoded = true;
  return reply;
}

}  // namespace v3_test
}  // namespace Snmp_pp
