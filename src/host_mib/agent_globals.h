// Process-wide state that the agent host and the host MIB groups share.
#pragma once

#include "sysinfo/sigar.h"

// The one host-information handle; opened and closed by the agent host, used by
// every group's queries. The layer serialises the calls made on it.
extern sigar_t* g_pSigar;

// Module name of every log entry the agent itself writes.
extern const char* const g_pszLogModule;
