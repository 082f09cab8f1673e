#include "agent_host/agent_log.h"

#include "host_mib/agent_globals.h"
#include "snmp/log.h"

void logUserEntry(unsigned char nLevel, const char* pszText) {
  Snmp_pp::log_message(g_pszLogModule, Snmp_pp::USER_LOG | nLevel, pszText);
}

void logUserEntry(unsigned char nLevel, const char* pszText, long nNumber) {
  Snmp_pp::log_message(g_pszLogModule, Snmp_pp::USER_LOG | nLevel, pszText, nNumber);
}
