// One list query on the shared host handle: the list is visited only when the
// query succeeded and is released afterwards; a failed query filled nothing,
// so nothing is released, and it is logged at the failure level.
#pragma once

#include "host_mib/agent_globals.h"
#include "host_mib/mib_log.h"

namespace zph_net {

template <class TList, class Visit>
bool visitHostList(const char* pszQuery, int (*pGet)(sigar_t*, TList*), int (*pDestroy)(sigar_t*, TList*),
                   Visit visit) {
  TList list{};
  if (!queryOk(pGet(g_pSigar, &list), pszQuery)) return false;
  visit(list);
  pDestroy(g_pSigar, &list);
  return true;
}

}  // namespace zph_net
