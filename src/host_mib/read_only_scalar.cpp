#include "host_mib/read_only_scalar.h"

namespace zph_net {

CReadOnlyScalar::CReadOnlyScalar(const char* pszOid, Snmp_pp::SnmpSyntax* pInitial)
    : MibLeaf(Agentpp::Oidx(pszOid), Agentpp::mib_read_only, pInitial) {}

CReadOnlyScalar::~CReadOnlyScalar() = default;

void CReadOnlyScalar::setLocked(long nValue) {
  Agentpp::ThreadSynchronize sync(*this);
  set_value(nValue);
}

void CReadOnlyScalar::replaceLocked(Snmp_pp::SnmpSyntax* pValue) {
  Agentpp::ThreadSynchronize sync(*this);
  replace_value(pValue);
}

Snmp_pp::SnmpSyntax* newZeroInteger() { return new Snmp_pp::SnmpInt32(0); }

Snmp_pp::SnmpSyntax* newEmptyText() { return new Snmp_pp::OctetStr(""); }

}  // namespace zph_net
