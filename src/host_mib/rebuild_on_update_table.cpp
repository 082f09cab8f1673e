#include "host_mib/rebuild_on_update_table.h"

#include <utility>

namespace zph_net {

CRebuildOnUpdateTable::CRebuildOnUpdateTable(const char* pszEntryOid, const Agentpp::index_info* pIndex,
                                             std::uint64_t nIntervalMs, MillisecondClock clock)
    : MibTable(Agentpp::Oidx(pszEntryOid), pIndex, 1), m_throttle(nIntervalMs, std::move(clock)) {}

CRebuildOnUpdateTable::~CRebuildOnUpdateTable() = default;

void CRebuildOnUpdateTable::update(Agentpp::Request* /*pReq*/) {
  Agentpp::ThreadSynchronize sync(*this);
  if (!m_throttle.pass()) return;
  clear();
  rebuildRows();
}

}  // namespace zph_net
