// snmpEngine (RFC 3411 §5, 1.3.6.1.6.3.10.2.1): the identity of the SNMPv3
// engine, its boot count, its time and its maximum message size.
#pragma once

#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"

namespace Agentpp {

class V3SnmpEngine : public MibGroup {
 public:
  // Shows the model that exists now; without one, an empty engine ID and zeros.
  V3SnmpEngine();
};

// snmpEngineTime.0: seconds since the model was built, read when asked.
class SnmpEngineTimeLeaf : public MibLeaf {
 public:
  explicit SnmpEngineTimeLeaf(const Oidx& oid);
  void get_request(Request* req, int ind) override;
  MibLeaf* clone() const override;

 private:
  SnmpEngineTimeLeaf(const SnmpEngineTimeLeaf& other) = default;
};

}  // namespace Agentpp
