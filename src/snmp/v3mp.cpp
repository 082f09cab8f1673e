#include "snmp/v3mp.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "snmp/ber.h"
#include "snmp/message.h"
#include "snmp/scratch_bytes.h"
#include "snmp/usm.h"

namespace Snmp_pp {

namespace {

constexpr std::int32_t kSecurityModelUsm = 3;
// RFC 3412 §6: msgMaxSize INTEGER (484..2147483647).
constexpr std::int32_t kMinMsgMaxSize = 484;
constexpr unsigned char kFlagAuth = 0x01;
constexpr unsigned char kFlagPriv = 0x02;
constexpr unsigned char kFlagReportable = 0x04;
// RFC 3414 §3.2 step 7: the time window and the latched boot count.
constexpr std::int64_t kTimeWindowSeconds = 150;
constexpr std::uint32_t kMaxEngineBoots = 2147483647u;
constexpr std::int64_t kMaxEngineTime = 2147483647;
// RFC 3411 §5: an snmpEngineID has 5 to 32 octets.
constexpr std::size_t kMinEngineIdLength = 5;
constexpr std::size_t kMaxEngineIdLength = 32;

std::atomic<v3MP*> g_live_model{nullptr};

// The counters a Report can carry, by their place under their group.
enum class UsmStat { unsupportedSecLevels = 1, notInTimeWindows, unknownUserNames, unknownEngineIDs,
                     wrongDigests, decryptionErrors };
constexpr std::uint32_t kUnknownPduHandlersArc = 3;

Oid counter_instance(const char* group, std::uint32_t arc) {
  Oid oid(group);
  oid += arc;
  oid += 0u;
  return oid;
}

std::atomic<std::uint32_t>& usm_counter(UsmStatsCounters& stats, UsmStat stat) {
  switch (stat) {
    case UsmStat::unsupportedSecLevels:
      return stats.unsupportedSecLevels;
    case UsmStat::notInTimeWindows:
      return stats.notInTimeWindows;
    case UsmStat::unknownUserNames:
      return stats.unknownUserNames;
    case UsmStat::unknownEngineIDs:
      return stats.unknownEngineIDs;
    case UsmStat::wrongDigests:
      return stats.wrongDigests;
    case UsmStat::decryptionErrors:
      break;
  }
  return stats.decryptionErrors;
}

int security_level_of(unsigned char flags) {
  if ((flags & kFlagPriv) != 0) return SNMP_SECURITYLEVEL_AUTH_PRIV;
  if ((flags & kFlagAuth) != 0) return SNMP_SECURITYLEVEL_AUTH_NOPRIV;
  return SNMP_SECURITYLEVEL_NOAUTH_NOPRIV;
}

unsigned char flags_of(int security_level) {
  if (security_level == SNMP_SECURITYLEVEL_AUTH_PRIV) return kFlagAuth | kFlagPriv;
  if (security_level == SNMP_SECURITYLEVEL_AUTH_NOPRIV) return kFlagAuth;
  return 0;
}

bool is_request_pdu(unsigned char type) {
  return type == sNMP_PDU_GET || type == sNMP_PDU_GETNEXT || type == sNMP_PDU_GETBULK || type == sNMP_PDU_SET;
}

// Only Confirmed Class PDUs (RFC 3411) are ever answered with a Report.
bool is_confirmed_class(unsigned char type) { return is_request_pdu(type) || type == sNMP_PDU_INFORM; }

// The fields of an SNMPv3 message; pointers lead into the received buffer.
struct WireMessage {
  std::int32_t msg_id = 0;
  std::int32_t msg_max_size = 0;
  const unsigned char* flags = nullptr;
  std::size_t flags_length = 0;
  std::int32_t security_model = 0;
  const unsigned char* security_parameters = nullptr;
  std::size_t security_parameters_length = 0;
  unsigned char data_tag = 0;
  const unsigned char* data = nullptr;  // the whole msgData element
  std::size_t data_length = 0;
  const unsigned char* data_contents = nullptr;
  std::size_t data_contents_length = 0;

  // msgSecurityParameters
  OctetStr engine_id;
  std::int32_t engine_boots = 0;
  std::int32_t engine_time = 0;
  OctetStr user_name;
  const unsigned char* auth_params = nullptr;
  std::size_t auth_length = 0;
  const unsigned char* priv_params = nullptr;
  std::size_t priv_length = 0;

  unsigned char flag_bits() const { return flags_length == 1 ? flags[0] : 0; }
  bool reportable() const { return (flag_bits() & kFlagReportable) != 0; }
  int security_level() const { return security_level_of(flag_bits()); }
};

struct ScopedPdu {
  OctetStr context_engine_id;
  OctetStr context_name;
  Pdu pdu;
};

bool read_msg_data(BerReader& reader, WireMessage& msg) {
  msg.data = reader.position();
  if (reader.read_element(msg.data_tag, msg.data_contents, msg.data_contents_length) != BER_OK) return false;
  msg.data_length = static_cast<std::size_t>(msg.data_contents + msg.data_contents_length - msg.data);
  return msg.data_tag == BER_SEQUENCE || msg.data_tag == BER_OCTET_STRING;
}

bool read_header_data(BerReader& reader, WireMessage& msg) {
  BerReader header;
  return reader.read_sequence(header) == BER_OK && header.read_integer(msg.msg_id) == BER_OK &&
         msg.msg_id >= 0 && header.read_integer(msg.msg_max_size) == BER_OK &&
         header.read_octets(msg.flags, msg.flags_length) == BER_OK &&
         header.read_integer(msg.security_model) == BER_OK && header.at_end();
}

// The message down to the ScopedPduData (RFC 3412 §6), security parameters unread.
bool decode_message(const unsigned char* data, std::size_t length, WireMessage& msg) {
  BerReader whole(data, length);
  BerReader message;
  std::int32_t version = 0;
  return whole.read_sequence(message) == BER_OK && whole.at_end() && message.read_integer(version) == BER_OK &&
         version == version3 && read_header_data(message, msg) &&
         message.read_octets(msg.security_parameters, msg.security_parameters_length) == BER_OK &&
         read_msg_data(message, msg) && message.at_end();
}

bool is_valid_header(const WireMessage& msg) {
  if (msg.flags_length != 1) return false;
  const unsigned char flags = msg.flags[0];
  if ((flags & kFlagPriv) != 0 && (flags & kFlagAuth) == 0) return false;
  return msg.msg_max_size >= kMinMsgMaxSize;
}

bool read_user_name(BerReader& reader, OctetStr& user_name) {
  return reader.read_octet_string(user_name) == BER_OK && user_name.len() <= kUsmMaxUserNameLength;
}

// UsmSecurityParameters (RFC 3414 §2.4).
bool decode_security_parameters(WireMessage& msg) {
  BerReader outer(msg.security_parameters, msg.security_parameters_length);
  BerReader params;
  return outer.read_sequence(params) == BER_OK && outer.at_end() &&
         params.read_octet_string(msg.engine_id) == BER_OK && params.read_integer(msg.engine_boots) == BER_OK &&
         msg.engine_boots >= 0 && params.read_integer(msg.engine_time) == BER_OK && msg.engine_time >= 0 &&
         read_user_name(params, msg.user_name) && params.read_octets(msg.auth_params, msg.auth_length) == BER_OK &&
         params.read_octets(msg.priv_params, msg.priv_length) == BER_OK && params.at_end();
}

// A ScopedPDU at the start of data; what follows it is padding when allowed.
bool decode_scoped_pdu(const unsigned char* data, std::size_t length, bool padding_allowed, ScopedPdu& scoped) {
  BerReader reader(data, length);
  BerReader inside;
  return reader.read_sequence(inside) == BER_OK && (padding_allowed || reader.at_end()) &&
         inside.read_octet_string(scoped.context_engine_id) == BER_OK &&
         inside.read_octet_string(scoped.context_name) == BER_OK && inside.read_pdu(scoped.pdu) == BER_OK;
}

BerStatus encode_scoped_pdu(const OctetStr& context_engine_id, const OctetStr& context_name, const Pdu& pdu,
                            std::vector<unsigned char>& out) {
  out.clear();
  BerWriter writer(out);
  const std::size_t mark = writer.begin_sequence();
  writer.write_octets(context_engine_id.data(), context_engine_id.len());
  writer.write_octets(context_name.data(), context_name.len());
  const BerStatus status = writer.write_pdu(pdu);
  if (status == BER_OK) writer.end_constructed(mark);
  return status;
}

// What an outgoing message is secured with and where it belongs.
struct Envelope {
  std::int32_t msg_id = 0;
  int security_level = SNMP_SECURITYLEVEL_NOAUTH_NOPRIV;
  const UsmUser* user = nullptr;  // needed from authNoPriv on
  OctetStr user_name;
  OctetStr context_engine_id;
  OctetStr context_name;
};

// Who a refused request is answered to.
struct ReportTarget {
  std::int32_t msg_id = 0;
  std::int32_t msg_max_size = 0;
  OctetStr user_name;
  int security_level = SNMP_SECURITYLEVEL_NOAUTH_NOPRIV;
  std::shared_ptr<const UsmUser> user;
  std::int32_t request_id = 0;  // 0 when the ScopedPDU could not be read
  OctetStr context_name;
};

std::size_t response_limit(std::int32_t msg_max_size, std::size_t max_size) {
  return std::min({max_size, static_cast<std::size_t>(msg_max_size), kAgentMaxMessageSize});
}

Pdu make_report_pdu(std::int32_t request_id, const Oid& counter_oid, std::uint32_t value) {
  Pdu report;
  report.type = sNMP_PDU_REPORT;
  report.request_id = request_id;
  report.vbs.emplace_back(counter_oid, Counter32(value));
  return report;
}

}  // namespace

class v3MP::Impl {
 public:
  Impl(const OctetStr& engine_id, unsigned int engine_boots)
      : engine_id_(engine_id), engine_boots_(engine_boots), start_(std::chrono::steady_clock::now()),
        usm_(engine_id) {}

  const OctetStr& engine_id() const { return engine_id_; }
  unsigned int engine_boots() const { return engine_boots_; }
  USM& usm() { return usm_; }
  const V3MpdCounters& counters() const { return counters_; }

  std::int32_t engine_time() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return static_cast<std::int32_t>(std::min<std::int64_t>(seconds, kMaxEngineTime));
  }

  Outcome process(const unsigned char* data, std::size_t length, V3Request& request,
                  std::vector<unsigned char>& reply) {
    reply.clear();
    WireMessage msg;
    if (!decode_message(data, length, msg)) return count_and_drop(counters_.snmpInASNParseErrs);
    if (!is_valid_header(msg)) return count_and_drop(counters_.snmpInvalidMsgs);
    if (msg.security_model != kSecurityModelUsm) return count_and_drop(counters_.snmpUnknownSecurityModels);
    if (!decode_security_parameters(msg)) return count_and_drop(counters_.snmpInASNParseErrs);
    return check_security(msg, data, length, request, reply);
  }

  bool encode_response(const V3Request& request, const Pdu& response, std::size_t max_size,
                       std::vector<unsigned char>& out) {
    const std::size_t limit = response_limit(request.msg_max_size, max_size);
    return encode_message(envelope_for(request), response, limit, out);
  }

  bool encode_report(const V3Request& request, const Oid& counter_oid, std::uint32_t counter_value,
                     std::vector<unsigned char>& out) {
    Envelope envelope = envelope_for(request);
    envelope.context_engine_id = engine_id_;
    const Pdu report = make_report_pdu(request.pdu.request_id, counter_oid, counter_value);
    return encode_message(envelope, report, response_limit(request.msg_max_size, kAgentMaxMessageSize), out);
  }

 private:
  static Outcome count_and_drop(std::atomic<std::uint32_t>& counter) {
    ++counter;
    return Outcome::drop;
  }

  // The USM checks in the order of RFC 3414 §3.2, then the dispatch check.
  Outcome check_security(const WireMessage& msg, const unsigned char* data, std::size_t length, V3Request& request,
                         std::vector<unsigned char>& reply) {
    if (msg.engine_id != engine_id_) return refuse(msg, nullptr, UsmStat::unknownEngineIDs, reply);
    const std::shared_ptr<const UsmUser> user = usm_.find_user(engine_id_, msg.user_name);
    if (!user) return refuse(msg, nullptr, UsmStat::unknownUserNames, reply);
    if (msg.security_level() > user->max_security_level()) {
      return refuse(msg, nullptr, UsmStat::unsupportedSecLevels, reply);
    }
    const bool authenticated = msg.security_level() >= SNMP_SECURITYLEVEL_AUTH_NOPRIV;
    if (authenticated && !usm_.verify(*user, data, length, static_cast<std::size_t>(msg.auth_params - data),
                                      msg.auth_length)) {
      return refuse(msg, nullptr, UsmStat::wrongDigests, reply);
    }
    if (authenticated && !in_time_window(msg)) return refuse(msg, user, UsmStat::notInTimeWindows, reply);
    ScopedPdu scoped;
    if (msg.security_level() == SNMP_SECURITYLEVEL_AUTH_PRIV) {
      if (!decrypt_scoped_pdu(msg, *user, scoped)) return refuse(msg, nullptr, UsmStat::decryptionErrors, reply);
    } else if (!decode_plaintext(msg, scoped)) {
      return count_and_drop(counters_.snmpInASNParseErrs);
    }
    return dispatch(msg, user, std::move(scoped), request, reply);
  }

  bool in_time_window(const WireMessage& msg) const {
    if (engine_boots_ >= kMaxEngineBoots) return false;
    if (static_cast<unsigned int>(msg.engine_boots) != engine_boots_) return false;
    const std::int64_t drift = static_cast<std::int64_t>(msg.engine_time) - engine_time();
    return drift >= -kTimeWindowSeconds && drift <= kTimeWindowSeconds;
  }

  bool decrypt_scoped_pdu(const WireMessage& msg, const UsmUser& user, ScopedPdu& scoped) {
    if (msg.data_tag != BER_OCTET_STRING) return false;
    ScratchBytes plaintext;
    return usm_.decrypt(user, msg.priv_params, msg.priv_length, msg.data_contents, msg.data_contents_length,
                        plaintext.get()) &&
           decode_scoped_pdu(plaintext.get().data(), plaintext.get().size(), true, scoped);
  }

  static bool decode_plaintext(const WireMessage& msg, ScopedPdu& scoped) {
    return msg.data_tag == BER_SEQUENCE && decode_scoped_pdu(msg.data, msg.data_length, false, scoped);
  }

  // RFC 3412 §4.2.2.1: only this engine's requests have a handler.
  Outcome dispatch(const WireMessage& msg, const std::shared_ptr<const UsmUser>& user, ScopedPdu&& scoped,
                   V3Request& request, std::vector<unsigned char>& reply) {
    const bool ours = scoped.context_engine_id.len() == 0 || scoped.context_engine_id == engine_id_;
    if (!ours || !is_request_pdu(scoped.pdu.type)) {
      const std::uint32_t value = ++counters_.snmpUnknownPDUHandlers;
      if (!msg.reportable() || !is_confirmed_class(scoped.pdu.type)) return Outcome::drop;
      ReportTarget target = target_of(msg, user);
      target.security_level = msg.security_level();
      target.request_id = scoped.pdu.request_id;
      target.context_name = scoped.context_name;
      return send_report(target, counter_instance(kSnmpMpdStatsOid, kUnknownPduHandlersArc), value, reply);
    }
    request.pdu = std::move(scoped.pdu);
    request.msg_id = msg.msg_id;
    request.msg_max_size = msg.msg_max_size;
    request.reportable = msg.reportable();
    request.security_name = user->security_name;
    request.security_level = msg.security_level();
    request.context_engine_id = std::move(scoped.context_engine_id);
    request.context_name = std::move(scoped.context_name);
    request.security = std::make_shared<UsmSecurityState>(UsmSecurityState{user});
    return Outcome::accepted;
  }

  // Counts a USM refusal and reports it: at noAuthNoPriv, or authenticated
  // with report_user's key when one is given (the time window report).
  Outcome refuse(const WireMessage& msg, const std::shared_ptr<const UsmUser>& report_user, UsmStat stat,
                 std::vector<unsigned char>& reply) {
    const std::uint32_t value = ++usm_counter(usm_.stats(), stat);
    if (!msg.reportable()) return Outcome::drop;
    ReportTarget target = target_of(msg, report_user);
    if (report_user) target.security_level = SNMP_SECURITYLEVEL_AUTH_NOPRIV;
    read_plaintext_request(msg, target);
    return send_report(target, counter_instance(kUsmStatsOid, static_cast<std::uint32_t>(stat)), value, reply);
  }

  static ReportTarget target_of(const WireMessage& msg, const std::shared_ptr<const UsmUser>& user) {
    ReportTarget target;
    target.msg_id = msg.msg_id;
    target.msg_max_size = msg.msg_max_size;
    target.user_name = msg.user_name;
    target.user = user;
    return target;
  }

  // The request-id and context of an unencrypted ScopedPDU, for the Report.
  static void read_plaintext_request(const WireMessage& msg, ReportTarget& target) {
    ScopedPdu scoped;
    if ((msg.flag_bits() & kFlagPriv) != 0 || !decode_plaintext(msg, scoped)) return;
    target.request_id = scoped.pdu.request_id;
    target.context_name = scoped.context_name;
  }

  Outcome send_report(const ReportTarget& target, const Oid& counter_oid, std::uint32_t value,
                      std::vector<unsigned char>& reply) {
    Envelope envelope;
    envelope.msg_id = target.msg_id;
    envelope.security_level = target.security_level;
    envelope.user = target.user.get();
    envelope.user_name = target.user_name;
    envelope.context_engine_id = engine_id_;
    envelope.context_name = target.context_name;
    const Pdu report = make_report_pdu(target.request_id, counter_oid, value);
    const std::size_t limit = response_limit(target.msg_max_size, kAgentMaxMessageSize);
    return encode_message(envelope, report, limit, reply) ? Outcome::report : Outcome::drop;
  }

  static Envelope envelope_for(const V3Request& request) {
    Envelope envelope;
    envelope.msg_id = request.msg_id;
    envelope.security_level = request.security_level;
    envelope.user = request.security ? request.security->user.get() : nullptr;
    envelope.user_name = envelope.user != nullptr ? envelope.user->user_name : request.security_name;
    envelope.context_engine_id = request.context_engine_id;
    envelope.context_name = request.context_name;
    return envelope;
  }

  void write_security_parameters(const Envelope& envelope, const unsigned char* salt,
                                 std::vector<unsigned char>& out) const {
    static const unsigned char kZeroDigest[kUsmAuthParamsLength] = {};
    out.clear();
    BerWriter writer(out);
    const std::size_t mark = writer.begin_sequence();
    writer.write_octets(engine_id_.data(), engine_id_.len());
    writer.write_integer(static_cast<std::int32_t>(engine_boots_));
    writer.write_integer(engine_time());
    writer.write_octets(envelope.user_name.data(), envelope.user_name.len());
    const bool authenticated = envelope.security_level >= SNMP_SECURITYLEVEL_AUTH_NOPRIV;
    writer.write_octets(kZeroDigest, authenticated ? kUsmAuthParamsLength : 0);
    writer.write_octets(salt, salt != nullptr ? kUsmDesSaltLength : 0);
    writer.end_constructed(mark);
  }

  // Builds the whole message; authenticated messages get their digest last,
  // over the finished encoding.
  bool encode_message(const Envelope& envelope, const Pdu& pdu, std::size_t limit, std::vector<unsigned char>& out) {
    out.clear();
    const bool authenticated = envelope.security_level >= SNMP_SECURITYLEVEL_AUTH_NOPRIV;
    const bool encrypted = envelope.security_level == SNMP_SECURITYLEVEL_AUTH_PRIV;
    if (authenticated && envelope.user == nullptr) return false;
    ScratchBytes msg_data;
    ScratchBytes security_parameters;
    unsigned char salt[kUsmDesSaltLength];
    if (!encode_msg_data(envelope, pdu, limit, msg_data.get(), salt)) return false;
    write_security_parameters(envelope, encrypted ? salt : nullptr, security_parameters.get());
    write_message(envelope, security_parameters.get(), msg_data.get(), out);
    if (out.size() > limit || (authenticated && !sign(*envelope.user, out))) {
      out.clear();
      return false;
    }
    return true;
  }

  // The ScopedPDU as msgData: itself, or at authPriv its encryption as an
  // OCTET STRING. One that alone passes the limit is not encrypted at all.
  bool encode_msg_data(const Envelope& envelope, const Pdu& pdu, std::size_t limit,
                       std::vector<unsigned char>& msg_data, unsigned char salt[kUsmDesSaltLength]) {
    ScratchBytes scoped;
    ScratchBytes ciphertext;
    if (encode_scoped_pdu(envelope.context_engine_id, envelope.context_name, pdu, scoped.get()) != BER_OK ||
        scoped.get().size() > limit) {
      return false;
    }
    if (envelope.security_level != SNMP_SECURITYLEVEL_AUTH_PRIV) {
      msg_data.swap(scoped.get());
      return true;
    }
    if (!usm_.encrypt(*envelope.user, engine_boots_, scoped.get(), ciphertext.get(), salt)) return false;
    msg_data.clear();
    BerWriter(msg_data).write_octets(ciphertext.get().data(), ciphertext.get().size());
    return true;
  }

  static void write_message(const Envelope& envelope, const std::vector<unsigned char>& security_parameters,
                            const std::vector<unsigned char>& msg_data, std::vector<unsigned char>& out) {
    BerWriter writer(out);
    const std::size_t mark = writer.begin_sequence();
    writer.write_integer(version3);
    const std::size_t header = writer.begin_sequence();
    writer.write_integer(envelope.msg_id);
    writer.write_integer(static_cast<std::int32_t>(kAgentMaxMessageSize));
    const unsigned char flags = flags_of(envelope.security_level);
    writer.write_octets(&flags, 1);
    writer.write_integer(kSecurityModelUsm);
    writer.end_constructed(header);
    writer.write_octets(security_parameters.data(), security_parameters.size());
    out.insert(out.end(), msg_data.begin(), msg_data.end());
    writer.end_constructed(mark);
  }

  // The digest's place is found by decoding the message just built.
  bool sign(const UsmUser& user, std::vector<unsigned char>& message) const {
    WireMessage msg;
    if (!decode_message(message.data(), message.size(), msg) || !decode_security_parameters(msg)) return false;
    const std::size_t offset = static_cast<std::size_t>(msg.auth_params - message.data());
    return usm_.authenticate(user, message.data(), message.size(), offset);
  }

  const OctetStr engine_id_;
  const unsigned int engine_boots_;
  const std::chrono::steady_clock::time_point start_;
  USM usm_;
  V3MpdCounters counters_;
};

v3MP::v3MP(const OctetStr& engine_id, unsigned int engine_boots, int& status)
    : impl_(std::make_unique<Impl>(engine_id, engine_boots)) {
  if (engine_id.len() < kMinEngineIdLength || engine_id.len() > kMaxEngineIdLength) {
    status = SNMPv3_MP_BAD_ENGINE_ID;
    return;
  }
  if (!usm_crypto_ready()) {
    status = SNMPv3_MP_CRYPTO_UNAVAILABLE;
    return;
  }
  v3MP* expected = nullptr;
  status = g_live_model.compare_exchange_strong(expected, this) ? SNMPv3_MP_OK : SNMPv3_MP_ALREADY_RUNNING;
}

v3MP::~v3MP() {
  v3MP* expected = this;
  g_live_model.compare_exchange_strong(expected, nullptr);
}

v3MP* v3MP::instance() { return g_live_model.load(); }

v3MP::Outcome v3MP::process_message(const unsigned char* data, std::size_t length, V3Request& request,
                                    std::vector<unsigned char>& reply) {
  return impl_->process(data, length, request, reply);
}

bool v3MP::encode_response(const V3Request& request, const Pdu& response, std::size_t max_size,
                           std::vector<unsigned char>& out) {
  return impl_->encode_response(request, response, max_size, out);
}

bool v3MP::encode_report(const V3Request& request, const Oid& counter_oid, std::uint32_t counter_value,
                         std::vector<unsigned char>& out) {
  return impl_->encode_report(request, counter_oid, counter_value, out);
}

const OctetStr& v3MP::get_local_engine_id() const { return impl_->engine_id(); }

unsigned int v3MP::get_engine_boots() const { return impl_->engine_boots(); }

std::int32_t v3MP::get_engine_time() const { return impl_->engine_time(); }

USM* v3MP::get_usm() { return &impl_->usm(); }

const V3MpdCounters& v3MP::get_mpd_counters() const { return impl_->counters(); }

}  // namespace Snmp_pp
