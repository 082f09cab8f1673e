#include "host_mib/agent_globals.h"

sigar_t* g_pSigar = nullptr;
const char* const g_pszLogModule = "zph";
