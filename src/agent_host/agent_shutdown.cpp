#include "agent_host/agent_shutdown.h"

#include "agent_framework/mib.h"
#include "agent_framework/request.h"
#include "agent_framework/request_list.h"
#include "agent_framework/snmpx.h"
#include "agent_framework/thread_pool.h"
#include "agent_framework/vacm.h"
#include "agent_host/agent_log.h"
#include "agent_host/agent_state.h"
#include "snmp/log.h"
#include "snmp/snmp_socket.h"
#include "snmp/v3mp.h"

namespace {

constexpr long WORKER_POLL_MS = 100;

// Workers may still be answering requests that were handed over before the
// loop ended; the Mib they use must outlive them.
void waitForIdleWorkers() {
  while (!g_pMib->get_thread_pool()->is_idle()) Agentpp::Thread::sleep(WORKER_POLL_MS);
}

template <typename T>
void deleteAndClear(T*& pObject) {
  delete pObject;
  pObject = nullptr;
}

void closeSigar() {
  if (g_pSigar) sigar_close(g_pSigar);
  g_pSigar = nullptr;
}

}  // namespace

void shutdownAgent() {
  if (g_pMib) {
    waitForIdleWorkers();
    deleteAndClear(g_pMib);
  }
  deleteAndClear(g_pReqList);
  Agentpp::Request::delete_lock_queue();
  deleteAndClear(g_pSnmp);
  deleteAndClear(g_pV3mp);
  deleteAndClear(g_pVacm);
  g_pCpuGroup = nullptr;
  g_pProcessGroup = nullptr;
  closeSigar();
  Snmp_pp::Snmp::socket_cleanup();
  logUserEntry(LOG_LEVEL_LIFECYCLE, "===================== stop =====================");
  Snmp_pp::DefaultLog::cleanup();
}
