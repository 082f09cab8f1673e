// A read-only scalar of the private MIB, registered under its own OID (no
// trailing ".0") and changed only under its own lock.
#pragma once

#include "agent_framework/mib_leaf.h"

namespace zph_net {

class CReadOnlyScalar : public Agentpp::MibLeaf {
 public:
  // Takes ownership of the initial value.
  CReadOnlyScalar(const char* pszOid, Snmp_pp::SnmpSyntax* pInitial);
  ~CReadOnlyScalar() override;

  // Each takes the scalar's own lock for the change, so the caller must not
  // hold it. A new value object passes to the scalar.
  void setLocked(long nValue);
  void replaceLocked(Snmp_pp::SnmpSyntax* pValue);
};

// Initial values: INTEGER 0 and the empty OCTET STRING.
Snmp_pp::SnmpSyntax* newZeroInteger();
Snmp_pp::SnmpSyntax* newEmptyText();

}  // namespace zph_net
