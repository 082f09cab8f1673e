// One query of a host record on the shared handle, with the failure line
// every group writes for it.
#pragma once

#include "host_mib/agent_globals.h"
#include "host_mib/mib_log.h"

namespace zph_net {

// True with the record filled; false, after logging "<name>: (<status>)",
// when the query fails.
template <class TRecord>
bool queryRecord(int (*pfnQuery)(sigar_t*, TRecord*), const char* pszQueryName, TRecord& record) {
  const int nStatus = pfnQuery(g_pSigar, &record);
  if (nStatus == SIGAR_OK) return true;
  logUser(LOG_LEVEL_FAILURE, pszQueryName, nStatus);
  return false;
}

}  // namespace zph_net
