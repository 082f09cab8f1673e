// libFuzzer target over SNMPv3 message processing. The first octet picks the
// mode: even, the rest is a raw datagram; odd, the rest describes a message
// that is framed correctly (and, when asked, signed and encrypted with the
// real keys of a user) around fuzzed security parameters and payload, so the
// checks past the framing, the digest and the decryption get fuzzed too.
// Whatever the input, the model must answer as the RFCs allow and any reply
// it builds must be a well-formed message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "snmp/message.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"
#include "v3_manager.h"

namespace {

using Snmp_pp::OctetStr;
using Snmp_pp::UsmHash;
using Snmp_pp::UsmSecret;
using Snmp_pp::v3MP;
using Snmp_pp::v3_test::ManagerMessage;

// Reads the description front to back; past the end everything is zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return value;
  }
  std::vector<unsigned char> bytes(std::size_t count) {
    std::vector<unsigned char> out;
    while (count-- > 0 && pos_ < size_) out.push_back(data_[pos_++]);
    return out;
  }
  std::vector<unsigned char> rest() { return bytes(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

struct User {
  const char* name;
  int auth;
  int priv;
  UsmHash hash;
  UsmSecret auth_key;
  UsmSecret priv_key;
};

struct Agent {
  std::unique_ptr<v3MP> model;
  User users[3] = {
      {"guest", 1, 1, UsmHash::sha1, {}, {}},
      {"admin", 3, 2, UsmHash::sha1, {}, {}},
      {"md5user", 2, 2, UsmHash::md5, {}, {}},
  };

  Agent() {
    int status = 0;
    model = std::make_unique<v3MP>(Snmp_pp::v3_test::test_engine_id(), 0, status);
    if (status != Snmp_pp::SNMPv3_MP_OK) std::abort();
    const OctetStr engine = model->get_local_engine_id();
    for (User& user : users) {
      const char* auth_pass = user.auth == 1 ? "" : "maplesyrup";
      const char* priv_pass = user.priv == 1 ? "" : "maplesyrup2";
      if (model->get_usm()->add_user(user.name, user.name, user.auth, user.priv, auth_pass, priv_pass, engine) !=
          Snmp_pp::UsmAddStatus::ok) {
        std::abort();
      }
      if (user.auth != 1) Snmp_pp::usm_localized_key(user.hash, auth_pass, engine, user.auth_key);
      if (user.priv != 1) Snmp_pp::usm_localized_key(user.hash, priv_pass, engine, user.priv_key);
    }
  }
};

Agent& agent() {
  static Agent instance;
  return instance;
}

OctetStr octets(const std::vector<unsigned char>& bytes) { return OctetStr(bytes.data(), bytes.size()); }

// Selector bits of the structured mode.
constexpr std::uint8_t kRandomEngine = 0x01;
constexpr std::uint8_t kEmptyEngine = 0x02;
constexpr std::uint8_t kRandomUser = 0x04;
constexpr std::uint8_t kSign = 0x08;
constexpr std::uint8_t kEncrypt = 0x10;
constexpr std::uint8_t kRandomModel = 0x20;
constexpr std::uint8_t kRandomTimes = 0x40;
constexpr std::uint8_t kRandomHeader = 0x80;

std::vector<unsigned char> structured_message(Input& in, const User*& user) {
  Agent& a = agent();
  ManagerMessage m;
  const std::uint8_t select = in.byte();
  m.flags = {in.byte()};
  user = &a.users[in.byte() % 3];
  if ((select & kRandomHeader) != 0) {
    m.msg_id = static_cast<std::int32_t>(in.word());
    m.msg_max_size = static_cast<std::int32_t>(in.word());
  }
  if ((select & kRandomModel) != 0) m.security_model = static_cast<std::int32_t>(in.word());
  m.engine_id = a.model->get_local_engine_id();
  if ((select & kEmptyEngine) != 0) m.engine_id = OctetStr();
  if ((select & kRandomEngine) != 0) m.engine_id = octets(in.bytes(in.byte() % 40));
  m.engine_boots = static_cast<std::int32_t>(a.model->get_engine_boots());
  m.engine_time = a.model->get_engine_time();
  if ((select & kRandomTimes) != 0) {
    m.engine_boots = static_cast<std::int32_t>(in.word());
    m.engine_time = static_cast<std::int32_t>(in.word());
  }
  m.user_name = (select & kRandomUser) != 0 ? octets(in.bytes(in.byte() % 40)) : OctetStr(user->name);
  m.hash = user->hash;
  if ((select & kSign) != 0 && !user->auth_key.empty()) {
    m.auth_key = &user->auth_key;
  } else {
    m.auth_params = in.bytes(in.byte() % 20);
  }
  if ((select & kEncrypt) != 0 && !user->priv_key.empty()) {
    m.priv_key = &user->priv_key;
    m.salt_counter = in.word();
  } else {
    m.priv_params = in.bytes(in.byte() % 12);
  }
  m.raw_msg_data = in.rest();
  if (m.raw_msg_data.empty()) m.pdu = Snmp_pp::v3_test::get_pdu(1, "1.3.6.1.2.1.1.1.0");
  return Snmp_pp::v3_test::encode(m);
}

bool well_framed(const std::vector<unsigned char>& reply) {
  return reply.size() <= Snmp_pp::kAgentMaxMessageSize && Snmp_pp::v3_test::auth_params_offset(reply) != 0;
}

// A served request's response must come out as a message its user reads.
void check_response(v3MP& model, const Snmp_pp::V3Request& request) {
  Snmp_pp::Pdu response;
  response.type = Snmp_pp::sNMP_PDU_RESPONSE;
  response.request_id = request.pdu.request_id;
  response.vbs = request.pdu.vbs;
  std::vector<unsigned char> out;
  if (!model.encode_response(request, response, Snmp_pp::kAgentMaxMessageSize, out)) return;
  if (out.size() > static_cast<std::size_t>(request.msg_max_size)) std::abort();
  for (const User& user : agent().users) {
    if (request.security_name != OctetStr(user.name)) continue;
    const auto reply = Snmp_pp::v3_test::decode_reply(out, &user.auth_key, &user.priv_key, user.hash);
    if (!reply.decoded || reply.pdu.request_id != request.pdu.request_id) std::abort();
    if (request.security_level >= 2 && !reply.digest_ok) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Agent& a = agent();
  Input in(data + 1, size - 1);
  const User* user = nullptr;
  const std::vector<unsigned char> message =
      (data[0] & 1) != 0 ? structured_message(in, user) : in.rest();

  Snmp_pp::V3Request request;
  std::vector<unsigned char> reply;
  switch (a.model->process_message(message.data(), message.size(), request, reply)) {
    case v3MP::Outcome::drop:
      if (!reply.empty()) std::abort();
      break;
    case v3MP::Outcome::report:
      if (!well_framed(reply)) std::abort();
      break;
    case v3MP::Outcome::accepted:
      if (!reply.empty() || request.msg_max_size < 484) std::abort();
      check_response(*a.model, request);
      break;
  }
  return 0;
}
