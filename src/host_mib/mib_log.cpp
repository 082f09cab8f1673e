#include "host_mib/mib_log.h"

#include "host_mib/agent_globals.h"
#include "snmp/log.h"

namespace zph_net {

void logUser(unsigned char nLevel, const char* pszText, long nNumber) {
  using Snmp_pp::DefaultLog;
  const unsigned char nType = Snmp_pp::USER_LOG | nLevel;
  if (!DefaultLog::log()->log_needed(g_pszLogModule, nType)) return;
  DefaultLog::lock();
  DefaultLog::create_log_entry(g_pszLogModule, nType);
  *DefaultLog::log_entry() += pszText;
  *DefaultLog::log_entry() += nNumber;
  *DefaultLog::log() += DefaultLog::log_entry();
  DefaultLog::delete_log_entry();
  DefaultLog::unlock();
}

bool queryOk(int nStatus, const char* pszQuery, unsigned char nLevel) {
  if (nStatus == 0) return true;
  logUser(nLevel, pszQuery, nStatus);
  return false;
}

}  // namespace zph_net
