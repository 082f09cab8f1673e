#include "agent_framework/request_list.h"

#include <algorithm>
#include <chrono>

#include "agent_framework/framework_log.h"
#include "agent_framework/snmp_counters.h"
#include "agent_framework/snmpx.h"
#include "agent_framework/spin_wait.h"
#include "agent_framework/thread_pool.h"
#include "agent_framework/vacm.h"
#include "snmp/message.h"
#include "snmp/scratch_bytes.h"

namespace Agentpp {

namespace {

// snmpUnknownContexts (RFC 3413 SNMP-TARGET-MIB).
const Oid kUnknownContextsOid("1.3.6.1.6.3.12.1.5.0");

// Octets a response message takes beside its bindings: the outer headers,
// version, request-id, error-status and error-index at their widest.
constexpr std::size_t kCommunityMessageOverhead = 32;
// The same for SNMPv3: header data, security parameters with the widest
// engine ID, digest and salt, the scoped PDU headers and cipher padding.
constexpr std::size_t kV3MessageOverhead = 320;

VacmResult vacm_view_check(const Vacm* vacm, const OctetStr& view_name, const Oid& oid) {
  return vacm->isInMibView(view_name, oid);
}

VacmViewType view_type_of(unsigned char pdu_type) {
  return pdu_type == sNMP_PDU_SET ? mibView_write : mibView_read;
}

bool is_request_pdu(unsigned char type) {
  return type == sNMP_PDU_GET || type == sNMP_PDU_GETNEXT || type == sNMP_PDU_GETBULK ||
         type == sNMP_PDU_SET;
}

std::size_t room_for_bindings(std::size_t limit, std::size_t overhead) {
  return limit > overhead ? limit - overhead : 0;
}

// The gap from the start of a wait to a datagram's arrival. Without the
// system's arrival time it ends now, which adds the wake-up of a thread that
// slept.
std::chrono::nanoseconds gap_until(std::chrono::system_clock::time_point arrived,
                                   std::chrono::system_clock::time_point started) {
  const auto until = arrived.time_since_epoch().count() != 0 ? arrived : std::chrono::system_clock::now();
  return until - started;
}

// No notification targets exist: a refused community is only counted.
void authentication_failure(std::atomic<std::uint32_t>& counter) { ++counter; }

}  // namespace

RequestList::RequestList() = default;

RequestList::~RequestList() = default;

bool RequestList::ready_to_receive() {
  if (vacm_ != nullptr) return true;
  if (!refusal_reported_) {
    refusal_reported_ = true;
    log_framework(ERROR_LOG | 0, "RequestList: no VACM set, every request is refused");
  }
  return false;
}

// Without a VACM the refusal is reported when a message arrives, not before.
Request* RequestList::receive(int seconds) {
  if (snmp_ == nullptr) {
    ready_to_receive();
    Thread::sleep(static_cast<long>(std::max(seconds, 0)) * 1000L);
    return nullptr;
  }
  UdpAddress from;
  if (!receive_datagram(seconds, from)) return nullptr;
  if (!ready_to_receive()) {
    ++SnmpCounters::instance().inPkts;
    return nullptr;
  }
  return make_request(receive_buffer_.data(), receive_buffer_.size(), from);
}

// While requests follow closely the next datagram is usually a few
// microseconds away: looking for it briefly costs less than being woken when
// it comes. The gaps measured here steer the workers' spins too.
bool RequestList::receive_datagram(int seconds, UdpAddress& from) {
  AdaptiveSpin& flow = request_flow();
  const auto started = std::chrono::system_clock::now();
  std::chrono::system_clock::time_point arrived;
  int status = UDP_NO_DATAGRAM;
  const std::chrono::microseconds spin = seconds > 0 ? flow.window() : std::chrono::microseconds(0);
  if (spin.count() > 0) {
    spin_until([&] { return (status = snmp_->receive(0, receive_buffer_, from, &arrived)) != UDP_NO_DATAGRAM; },
               spin);
  }
  if (status == UDP_NO_DATAGRAM) status = snmp_->receive(seconds, receive_buffer_, from, &arrived);
  if (status == UDP_DATAGRAM) flow.waited(gap_until(arrived, started));
  return status == UDP_DATAGRAM;
}

Request* RequestList::make_request(const unsigned char* data, std::size_t length, const UdpAddress& from) {
  SnmpCounters& counters = SnmpCounters::instance();
  ++counters.inPkts;
  std::int32_t version = 0;
  switch (peek_message_version(data, length, version)) {
    case MESSAGE_OK:
      return make_v1v2c_request(data, length, from);
    case MESSAGE_VERSION3:
      return make_v3_request(data, length, from);
    case MESSAGE_BAD_VERSION:
      ++counters.inBadVersions;
      return nullptr;
    default:
      ++counters.inASNParseErrs;
      return nullptr;
  }
}

Request* RequestList::make_v1v2c_request(const unsigned char* data, std::size_t length,
                                         const UdpAddress& from) {
  SnmpCounters& counters = SnmpCounters::instance();
  CommunityMessage message;
  if (decode_community_message(data, length, message) != MESSAGE_OK) {
    ++counters.inASNParseErrs;
    return nullptr;
  }
  if (!is_request_pdu(message.pdu.type) || vacm_ == nullptr) return nullptr;
  const int model = message.version == version1 ? SNMP_SECURITY_MODEL_V1 : SNMP_SECURITY_MODEL_V2;
  OctetStr view_name;
  const VacmResult access = vacm_->getViewName(model, message.community, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV,
                                               view_type_of(message.pdu.type), OctetStr(""), view_name);
  if (access == VACM_noGroupName) {
    authentication_failure(counters.inBadCommunityNames);
    return nullptr;
  }
  if (access != VACM_accessAllowed) {
    authentication_failure(counters.inBadCommunityUses);
    return nullptr;
  }
  auto* req = new Request(std::move(message.pdu), message.version);
  req->set_security(model, message.community, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV);
  req->set_address(from);
  req->set_view(view_name, vacm_, &vacm_view_check);
  req->set_vb_budget(
      room_for_bindings(kAgentMaxMessageSize, kCommunityMessageOverhead + message.community.len()));
  return req;
}

Request* RequestList::make_v3_request(const unsigned char* data, std::size_t length, const UdpAddress& from) {
  if (v3mp_ == nullptr || vacm_ == nullptr) {
    ++SnmpCounters::instance().inBadVersions;
    return nullptr;
  }
  auto v3 = std::make_unique<V3Request>();
  std::vector<unsigned char> reply;
  const v3MP::Outcome outcome = v3mp_->process_message(data, length, *v3, reply);
  if (outcome == v3MP::Outcome::report) send(reply, from);
  if (outcome != v3MP::Outcome::accepted) return nullptr;

  OctetStr view_name;
  const VacmResult access = vacm_->getViewName(SNMP_SECURITY_MODEL_USM, v3->security_name, v3->security_level,
                                               view_type_of(v3->pdu.type), v3->context_name, view_name);
  if (access == VACM_noSuchContext) {
    refuse_unknown_context(*v3, from);
    return nullptr;
  }
  // The bindings move to the request; v3 keeps the PDU's type and request-id.
  auto* req = new Request(std::move(v3->pdu), version3);
  req->set_security(SNMP_SECURITY_MODEL_USM, v3->security_name, v3->security_level);
  req->set_context_name(v3->context_name);
  req->set_address(from);
  const std::size_t limit =
      v3->msg_max_size > 0 ? std::min(kAgentMaxMessageSize, static_cast<std::size_t>(v3->msg_max_size))
                           : kAgentMaxMessageSize;
  req->set_vb_budget(room_for_bindings(
      limit, kV3MessageOverhead + v3->security_name.len() + v3->context_name.len()));
  req->set_v3_request(std::move(v3));
  if (access == VACM_accessAllowed) {
    req->set_view(view_name, vacm_, &vacm_view_check);
    return req;
  }
  // RFC 3413 §3.2: refused by the VACM, answered with the request's bindings.
  req->set_error(-1, access == VACM_otherError ? SNMP_ERROR_GENERAL_VB_ERR : SNMP_ERROR_AUTH_ERR);
  send_response(req);
  delete req;
  return nullptr;
}

void RequestList::refuse_unknown_context(const V3Request& v3, const UdpAddress& from) {
  SnmpCounters& counters = SnmpCounters::instance();
  const std::uint32_t count = ++counters.unknownContexts;
  std::vector<unsigned char> report;
  if (v3.reportable && v3mp_->encode_report(v3, kUnknownContextsOid, count, report)) send(report, from);
}

void RequestList::send_response(Request* req) {
  Snmp_pp::ScratchBytes datagram;
  if (encode_response(req, datagram.get())) send(datagram.get(), req->get_address());
}

bool RequestList::encode_response(Request* req, std::vector<unsigned char>& out) {
  if (req->get_v3_request() != nullptr) return encode_v3_response(req, out);
  CommunityMessage message;
  message.version = req->get_version();
  message.community = req->get_security_name();
  message.pdu = std::move(req->response());
  const bool bulk = req->get_type() == sNMP_PDU_GETBULK;
  for (;;) {
    const ResponseEncoding result = Snmp_pp::encode_response(message, req->get_pdu(), kAgentMaxMessageSize, out);
    if (result == RESPONSE_TOO_BIG && bulk && message.pdu.vbs.size() > 1) {
      // GetBulk is cut to fit (RFC 3416 §4.2.3); tooBig only when not even its
      // first binding fits.
      message.pdu.vbs.pop_back();
      continue;
    }
    if (result == RESPONSE_DROPPED) ++SnmpCounters::instance().silentDrops;
    return result == RESPONSE_ENCODED || result == RESPONSE_TOO_BIG;
  }
}

bool RequestList::encode_v3_response(Request* req, std::vector<unsigned char>& out) {
  if (v3mp_ == nullptr) return false;
  const V3Request& v3 = *req->get_v3_request();
  Pdu& response = req->response();
  const bool bulk = req->get_type() == sNMP_PDU_GETBULK;
  while (!v3mp_->encode_response(v3, response, kAgentMaxMessageSize, out)) {
    if (!bulk || response.vbs.size() <= 1) {
      const Pdu too_big = make_too_big_response(req->get_pdu(), version3);
      if (v3mp_->encode_response(v3, too_big, kAgentMaxMessageSize, out)) return true;
      ++SnmpCounters::instance().silentDrops;
      return false;
    }
    response.vbs.pop_back();
  }
  return true;
}

void RequestList::send(const std::vector<unsigned char>& datagram, const UdpAddress& to) {
  if (snmp_ != nullptr) snmp_->send(datagram, to);
}

}  // namespace Agentpp
