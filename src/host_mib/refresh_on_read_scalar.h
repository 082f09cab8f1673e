// A scalar whose read first lets its group refresh the group's values.
#pragma once

#include "host_mib/read_only_scalar.h"

namespace zph_net {

// Refresh is the group operation that takes the group's lock and then each
// scalar's own lock in turn; TGroup need only be complete where get_request
// is instantiated.
template <class TGroup, void (TGroup::*Refresh)()>
class CRefreshOnReadScalar : public CReadOnlyScalar {
 public:
  CRefreshOnReadScalar(const char* pszOid, Snmp_pp::SnmpSyntax* pInitial, TGroup* pGroup)
      : CReadOnlyScalar(pszOid, pInitial), m_pGroup(pGroup) {}

  // The framework calls this holding the scalar's lock, which is not
  // re-entrant and which the group refresh takes too: give it up meanwhile.
  void get_request(Agentpp::Request* pReq, int nInd) override {
    end_synch();
    (m_pGroup->*Refresh)();
    start_synch();
    Agentpp::MibLeaf::get_request(pReq, nInd);
  }

 private:
  TGroup* m_pGroup;
};

}  // namespace zph_net
