// SNMPv3 message processing (RFC 3412) with the user-based security model
// (RFC 3414): decodes and checks incoming SNMPv3 messages, secures responses,
// and builds the reports the RFCs ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "snmp/pdu.h"
#include "snmp/smi.h"
#include "snmp/v3_mpd_counters.h"

namespace Snmp_pp {

// The status of a model that is ready.
constexpr int SNMPv3_MP_OK = -1401;
// Why a model is not ready.
constexpr int SNMPv3_MP_ALREADY_RUNNING = -1402;     // another model is live in this process
constexpr int SNMPv3_MP_BAD_ENGINE_ID = -1403;       // engine ID outside 5..32 octets
constexpr int SNMPv3_MP_CRYPTO_UNAVAILABLE = -1404;  // the crypto backend lacks an algorithm (logged)

class USM;
struct UsmSecurityState;

// An SNMPv3 request that passed the message and security checks.
struct V3Request {
  Pdu pdu;
  std::int32_t msg_id = 0;
  std::int32_t msg_max_size = 0;
  bool reportable = false;
  OctetStr security_name;  // the user name
  int security_level = 1;  // 1 noAuthNoPriv, 2 authNoPriv, 3 authPriv
  OctetStr context_engine_id;
  OctetStr context_name;
  // What the response must be secured with (the user's keys); opaque to callers.
  std::shared_ptr<const UsmSecurityState> security;
};

class v3MP {
 public:
  // status is SNMPv3_MP_OK on success; any other value is a failure (a second
  // model in one process, an engine ID outside 5..32 octets).
  v3MP(const OctetStr& engine_id, unsigned int engine_boots, int& status);
  ~v3MP();
  v3MP(const v3MP&) = delete;
  v3MP& operator=(const v3MP&) = delete;

  // The model of this process, or null when none is ready.
  static v3MP* instance();

  enum class Outcome {
    accepted,  // request filled; hand it on
    report,    // reply holds an encoded Report to send back
    drop,      // nothing to send (counted)
  };
  Outcome process_message(const unsigned char* data, std::size_t length, V3Request& request,
                          std::vector<unsigned char>& reply);

  // Encodes response (a Response PDU) for request, within max_size octets and
  // the request's msgMaxSize. Returns false when it does not fit.
  bool encode_response(const V3Request& request, const Pdu& response, std::size_t max_size,
                       std::vector<unsigned char>& out);

  // Encodes a Report carrying counter_oid and its value for request, at the
  // request's security level (used for snmpUnknownContexts).
  bool encode_report(const V3Request& request, const Oid& counter_oid, std::uint32_t counter_value,
                     std::vector<unsigned char>& out);

  const OctetStr& get_local_engine_id() const;
  unsigned int get_engine_boots() const;
  // Seconds since the model was built.
  std::int32_t get_engine_time() const;
  USM* get_usm();
  // snmpMPDStats and the SNMPv3 share of snmpInASNParseErrs.
  const V3MpdCounters& get_mpd_counters() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Snmp_pp
