// The agent's process-wide state: the stop flag, the objects that start-up
// creates and shutdown deletes, and the time of the last refresh tick.
// g_pSigar and g_pszLogModule are shared with the host MIB groups and are
// declared with them.
#pragma once

#include <atomic>
#include <cstdint>

#include "host_mib/agent_globals.h"

namespace Agentpp {
class Mib;
class RequestList;
class Snmpx;
class Vacm;
}  // namespace Agentpp

namespace Snmp_pp {
class v3MP;
}

namespace zph_net {
class CCpuGroup;
class CProcessGroup;
}  // namespace zph_net

// A signal handler may set the flag on any thread while the loop reads it;
// only a lock-free atomic is safe to touch from a handler.
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag must be lock-free");
extern std::atomic<bool> g_bStop;

extern Agentpp::Snmpx* g_pSnmp;
extern Agentpp::Mib* g_pMib;
extern Agentpp::RequestList* g_pReqList;
extern Snmp_pp::v3MP* g_pV3mp;
extern Agentpp::Vacm* g_pVacm;
// Not owned: the Mib owns the groups; kept for the refresh tick.
extern zph_net::CCpuGroup* g_pCpuGroup;
extern zph_net::CProcessGroup* g_pProcessGroup;

// Steady-clock milliseconds of the last refresh tick; touched only by the loop.
extern std::uint64_t g_nLastRefresh;
