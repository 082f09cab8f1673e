// A table rebuilt from the host, at most once per interval, just before the
// framework looks into it.
#pragma once

#include <cstdint>

#include "agent_framework/mib_table.h"
#include "host_mib/refresh_throttle.h"

namespace zph_net {

class CRebuildOnUpdateTable : public Agentpp::MibTable {
 public:
  CRebuildOnUpdateTable(const char* pszEntryOid, const Agentpp::index_info* pIndex,
                        std::uint64_t nIntervalMs, MillisecondClock clock);
  ~CRebuildOnUpdateTable() override;

  // Under the table's own lock for the whole rebuild: when the interval has
  // passed, deletes every row and lets rebuildRows fill the table anew. The
  // request is not used.
  void update(Agentpp::Request* pReq) override;

 protected:
  // Called with the table empty and locked; a failed list query leaves it empty.
  virtual void rebuildRows() = 0;

 private:
  CRefreshThrottle m_throttle;
};

}  // namespace zph_net
