// One request between its receipt and its response: what was asked, who
// asked, the view the VACM chose, and the response being built. The Mib
// serves it on a worker and hands it to its ResponseSink, then deletes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "agent_framework/vacm.h"
#include "snmp/message.h"
#include "snmp/pdu.h"
#include "snmp/smi.h"
#include "snmp/udp_address.h"
#include "snmp/v3mp.h"

namespace Agentpp {

using namespace Snmp_pp;

// Decides whether an OID lies in the named view; the request list installs
// one backed by the VACM.
using ViewCheck = VacmResult (*)(const Vacm* vacm, const OctetStr& view_name, const Oid& oid);

class Request {
 public:
  // pdu is the request as received (version: Snmp_pp::version1, version2c or
  // version3). The response is made on first use: a copy with type Response
  // and no error, without bindings for GetBulk. (It is made by the thread
  // that serves the request, which also frees it.)
  Request(const Pdu& pdu, int version);
  Request(Pdu&& pdu, int version);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // The queue that serialises SET requests (each locks its objects in
  // ascending OID order while it holds its turn).
  static void init_lock_queue();
  // Nothing happens when there is no queue.
  static void delete_lock_queue();
  // Holds the SET turn for its own lifetime; a no-op without a queue.
  class SetTurn {
   public:
    SetTurn();
    ~SetTurn();
    SetTurn(const SetTurn&) = delete;
    SetTurn& operator=(const SetTurn&) = delete;

   private:
    std::shared_ptr<std::mutex> queue_;
  };

  // What was asked.
  const Pdu& get_pdu() const { return pdu_; }
  unsigned char get_type() const { return pdu_.type; }
  int get_version() const { return version_; }

  // Who asked. For SNMPv1/v2c the security name is the community.
  void set_security(int model, const OctetStr& name, int level);
  int get_security_model() const { return security_model_; }
  const OctetStr& get_security_name() const { return security_name_; }
  int get_security_level() const { return security_level_; }
  void set_context_name(const OctetStr& context) { context_name_ = context; }
  const OctetStr& get_context_name() const { return context_name_; }
  void set_address(const UdpAddress& address) { address_ = address; }
  const UdpAddress& get_address() const { return address_; }

  // The view of the operation. Without a check every OID is in view.
  void set_view(const OctetStr& view_name, const Vacm* vacm, ViewCheck check);
  const OctetStr& get_view_name() const { return view_name_; }
  bool is_in_view(const Oid& oid) const;

  // The SNMPv3 message data the response is secured with; null for v1/v2c.
  void set_v3_request(std::unique_ptr<V3Request> v3) { v3_ = std::move(v3); }
  V3Request* get_v3_request() const { return v3_.get(); }

  // Octets the response's variable bindings may take at most.
  void set_vb_budget(std::size_t octets) { vb_budget_ = octets; }
  std::size_t get_vb_budget() const { return vb_budget_; }

  // The response being built. Index ind counts response bindings from 0.
  // Every access to a binding passes here: once started, the response is
  // returned without a call.
  Pdu& response() { return response_started_ ? response_ : started_response(); }
  const Pdu& response() const { return response_started_ ? response_ : started_response(); }
  int response_size() const { return static_cast<int>(response().vbs.size()); }
  Vb& get_response_vb(int ind) { return response().vbs[static_cast<std::size_t>(ind)]; }
  const Oid& get_oid(int ind) const { return response().vbs[static_cast<std::size_t>(ind)].get_oid(); }
  void set_value(int ind, const SnmpSyntax& value) { get_response_vb(ind).set_value(value); }
  void set_exception(int ind, unsigned char exception_syntax) {
    get_response_vb(ind).set_exception(exception_syntax);
  }
  // Where an entry builds the names it tries while serving this request;
  // reused from variable to variable, so that a walk allocates no name per
  // row. Its content is whatever the last user left.
  Oid& name_buffer() { return name_buffer_; }

  // Error of the variable at ind (counted from 0; the error-index is ind + 1);
  // ind below 0 gives error-index 0.
  void set_error(int ind, std::int32_t error_status);

 private:
  // Makes the response on first use.
  Pdu& started_response() const;

  Pdu pdu_;
  mutable Pdu response_;
  mutable bool response_started_ = false;
  int version_;
  int security_model_ = 0;
  OctetStr security_name_;
  int security_level_ = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  OctetStr context_name_;
  UdpAddress address_;
  OctetStr view_name_;
  const Vacm* vacm_ = nullptr;
  ViewCheck view_check_ = nullptr;
  std::unique_ptr<V3Request> v3_;
  std::size_t vb_budget_ = kAgentMaxMessageSize;
  Oid name_buffer_;
};

// Where a served request goes: the request list encodes and sends it.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Sends the response of req; req stays the caller's.
  virtual void send_response(Request* req) = 0;
};

}  // namespace Agentpp
