// The SNMPv3 transport on Net-SNMP's single-session API: one session, its
// asynchronous sends keeping N requests in flight, the library's USM doing
// discovery, keys, digests and DES.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <sys/select.h>

#include <algorithm>
#include <unordered_map>

#include "usm_get_transport.h"

namespace snmp_load {
namespace {

oid kSysDescr0[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
oid kSysUpTime0[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};

// No MIB files, no configuration, no persistent state: the generator keeps
// nothing between runs and reads nothing of the machine's Net-SNMP set-up.
void init_library_once() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("MIBS", "", 1);
  setenv("MIBDIRS", "/dev/null", 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  snmp_enable_stderrlog();
  init_snmp("snmp_load");
}

bool make_key(netsnmp_session& s, const std::string& pass, u_char* key, size_t* length) {
  return generate_Ku(s.securityAuthProto, static_cast<u_int>(s.securityAuthProtoLen),
                     reinterpret_cast<const u_char*>(pass.data()), pass.size(), key, length) == SNMPERR_SUCCESS;
}

bool is_exception(u_char type) {
  return type == SNMP_NOSUCHOBJECT || type == SNMP_NOSUCHINSTANCE || type == SNMP_ENDOFMIBVIEW;
}

Outcome outcome_of(int operation, const netsnmp_pdu* pdu) {
  if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || pdu == nullptr) return Outcome::lost;
  if (pdu->command != SNMP_MSG_RESPONSE || pdu->errstat != SNMP_ERR_NOERROR) return Outcome::refused;
  int values = 0;
  for (const netsnmp_variable_list* v = pdu->variables; v != nullptr; v = v->next_variable) {
    if (is_exception(v->type)) return Outcome::refused;
    ++values;
  }
  return values == 2 ? Outcome::answered : Outcome::refused;
}

class NetSnmpUsmTransport : public GetTransport {
 public:
  NetSnmpUsmTransport() = default;
  ~NetSnmpUsmTransport() override {
    if (session_ != nullptr) snmp_sess_close(session_);
  }
  NetSnmpUsmTransport(const NetSnmpUsmTransport&) = delete;
  NetSnmpUsmTransport& operator=(const NetSnmpUsmTransport&) = delete;

  bool open(const LoadOptions& o, std::string& error) {
    init_library_once();
    netsnmp_session s;
    snmp_sess_init(&s);
    std::string peer = "udp:127.0.0.1:" + std::to_string(o.port);
    std::string user = o.user;
    s.peername = peer.data();
    s.version = SNMP_VERSION_3;
    s.securityName = user.data();
    s.securityNameLen = user.size();
    s.securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
    s.securityAuthProto = usmHMACSHA1AuthProtocol;
    s.securityAuthProtoLen = USM_AUTH_PROTO_SHA_LEN;
    s.securityAuthKeyLen = USM_AUTH_KU_LEN;
    s.securityPrivProto = usmDESPrivProtocol;
    s.securityPrivProtoLen = USM_PRIV_PROTO_DES_LEN;
    s.securityPrivKeyLen = USM_PRIV_KU_LEN;
    if (!make_key(s, o.auth_pass, s.securityAuthKey, &s.securityAuthKeyLen) ||
        !make_key(s, o.priv_pass, s.securityPrivKey, &s.securityPrivKeyLen)) {
      return (error = "cannot make the USM keys from the pass phrases"), false;
    }
    s.timeout = static_cast<long>(o.timeout_ms) * 1000;
    s.retries = 0;
    session_ = snmp_sess_open(&s);
    if (session_ == nullptr) {
      char* text = nullptr;
      snmp_error(&s, nullptr, nullptr, &text);
      error = std::string("cannot open the SNMPv3 session: ") + (text != nullptr ? text : "?");
      free(text);
      return false;
    }
    return true;
  }

  void run(const RunBounds& bounds, LoadTally& tally) override {
    bounds_ = &bounds;
    tally_ = &tally;
    sent_ = 0;
    in_flight_.clear();
    top_up();
    while (!in_flight_.empty() && Clock::now() < bounds.give_up_at) {
      wait_and_read();
      top_up();
    }
    // Requests still pending are lost; their late endings match nothing.
    for (std::size_t i = 0; i < in_flight_.size(); ++i) tally.record(Outcome::lost, Clock::duration::zero());
    in_flight_.clear();
  }

 private:
  static int on_reply(int operation, netsnmp_session*, int request_id, netsnmp_pdu* pdu, void* magic) {
    static_cast<NetSnmpUsmTransport*>(magic)->complete(operation, request_id, pdu);
    return 1;
  }

  void complete(int operation, int request_id, netsnmp_pdu* pdu) {
    const auto pending = in_flight_.find(request_id);
    if (pending == in_flight_.end()) return;
    tally_->record(outcome_of(operation, pdu), Clock::now() - pending->second);
    in_flight_.erase(pending);
  }

  bool send_one() {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(pdu, kSysDescr0, OID_LENGTH(kSysDescr0));
    snmp_add_null_var(pdu, kSysUpTime0, OID_LENGTH(kSysUpTime0));
    const Clock::time_point sent = Clock::now();
    const int request_id = snmp_sess_async_send(session_, pdu, on_reply, this);
    if (request_id == 0) {
      snmp_free_pdu(pdu);
      return false;
    }
    in_flight_[request_id] = sent;
    ++sent_;
    return true;
  }

  void top_up() {
    if (Clock::now() >= bounds_->send_until) return;
    while (static_cast<int>(in_flight_.size()) < bounds_->outstanding && sent_ < bounds_->requests) {
      if (!send_one()) return;
    }
  }

  // Waits for the session's socket or its next timeout, whichever is first,
  // and lets the library read or expire. The library only shortens the wait
  // it is given (block 0: never wait longer than that).
  void wait_and_read() {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(bounds_->give_up_at - Clock::now());
    const long long left_us = std::max<long long>(left.count(), 0);
    timeval wait{static_cast<time_t>(left_us / 1000000), static_cast<suseconds_t>(left_us % 1000000)};
    int fds = 0, block = 0;
    fd_set readable;
    FD_ZERO(&readable);
    snmp_sess_select_info(session_, &fds, &readable, &wait, &block);
    if (select(fds, &readable, nullptr, nullptr, &wait) > 0) {
      snmp_sess_read(session_, &readable);
    } else {
      snmp_sess_timeout(session_);
    }
  }

  void* session_ = nullptr;
  std::unordered_map<int, Clock::time_point> in_flight_;
  const RunBounds* bounds_ = nullptr;
  LoadTally* tally_ = nullptr;
  long sent_ = 0;
};

}  // namespace

std::unique_ptr<GetTransport> open_usm_transport(const LoadOptions& options, std::string& error) {
  auto transport = std::make_unique<NetSnmpUsmTransport>();
  if (!transport->open(options, error)) return nullptr;
  return transport;
}

}  // namespace snmp_load
