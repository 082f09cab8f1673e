// Turns datagrams into requests and responses into datagrams: decoding, the
// SNMPv1/v2c community and VACM checks with the snmp group counters, the
// SNMPv3 path through the message processing model, and the encoding of
// responses within the size limits.
#pragma once

#include <cstddef>
#include <vector>

#include "agent_framework/request.h"
#include "snmp/pdu.h"
#include "snmp/v3mp.h"

namespace Agentpp {

using namespace Snmp_pp;

class Snmpx;
class Vacm;

class RequestList : public ResponseSink {
 public:
  RequestList();
  ~RequestList() override;
  RequestList(const RequestList&) = delete;
  RequestList& operator=(const RequestList&) = delete;

  // None of these is owned.
  void set_snmp(Snmpx* snmp) { snmp_ = snmp; }
  void set_vacm(Vacm* vacm) { vacm_ = vacm; }
  void set_v3mp(v3MP* mp) { v3mp_ = mp; }

  // Waits up to seconds (0: only looks) for one message and returns the
  // request made from it; null when none came or the message was refused.
  Request* receive(int seconds);

  // Checks one received message and makes its request; null when it is
  // refused (counted, and for SNMPv3 answered with a report or an error
  // where the RFCs say so). receive() runs this on every datagram.
  Request* make_request(const unsigned char* data, std::size_t length, const UdpAddress& from);

  // Encodes and sends the response of a served request.
  void send_response(Request* req) override;
  // Encodes the response of req into out within the size limits, with the
  // tooBig and truncation rules; false when nothing may be sent.
  bool encode_response(Request* req, std::vector<unsigned char>& out);

 private:
  Request* make_v1v2c_request(const unsigned char* data, std::size_t length, const UdpAddress& from);
  Request* make_v3_request(const unsigned char* data, std::size_t length, const UdpAddress& from);
  void refuse_unknown_context(const V3Request& v3, const UdpAddress& from);
  bool encode_v3_response(Request* req, std::vector<unsigned char>& out);
  bool ready_to_receive();
  bool receive_datagram(int seconds, UdpAddress& from);
  void send(const std::vector<unsigned char>& datagram, const UdpAddress& to);

  Snmpx* snmp_ = nullptr;
  Vacm* vacm_ = nullptr;
  v3MP* v3mp_ = nullptr;
  bool refusal_reported_ = false;
  std::vector<unsigned char> receive_buffer_;
};

}  // namespace Agentpp
