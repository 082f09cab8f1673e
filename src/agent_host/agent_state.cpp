#include "agent_host/agent_state.h"

std::atomic<bool> g_bStop{false};

Agentpp::Snmpx* g_pSnmp = nullptr;
Agentpp::Mib* g_pMib = nullptr;
Agentpp::RequestList* g_pReqList = nullptr;
Snmp_pp::v3MP* g_pV3mp = nullptr;
Agentpp::Vacm* g_pVacm = nullptr;
zph_net::CCpuGroup* g_pCpuGroup = nullptr;
zph_net::CProcessGroup* g_pProcessGroup = nullptr;

std::uint64_t g_nLastRefresh = 0;
