#include "agent_host/agent_init.h"

#include <clocale>
#include <cstdint>
#include <ctime>

#include "agent_framework/engine_boots.h"
#include "agent_framework/mib.h"
#include "agent_framework/request.h"
#include "agent_framework/request_list.h"
#include "agent_framework/snmpx.h"
#include "agent_framework/snmp_group.h"
#include "agent_framework/system_group.h"
#include "agent_framework/thread_pool.h"
#include "agent_host/agent_log.h"
#include "agent_host/agent_state.h"
#include "agent_host/module_dir.h"
#include "agent_host/snmpv3_setup.h"
#include "agent_host/startup_settings.h"
#include "host_mib/cpu_group.h"
#include "host_mib/file_sys_group.h"
#include "host_mib/memory_group.h"
#include "host_mib/net_interface_group.h"
#include "host_mib/process_group.h"
#include "host_mib/system_group.h"
#include "snmp/log.h"
#include "snmp/snmp_socket.h"

namespace {

constexpr int WORKER_THREADS = 2;
constexpr const char* SYS_DESCR = "Agent of ZEPHO";
constexpr const char* SYS_OBJECT_ID = "1.3.6.1.4.1.60000";
constexpr int SYS_SERVICES = 10;

bool isAlreadyInitialized() {
  return g_pSigar || g_pMib || g_pReqList || g_pSnmp;
}

void installLogger(const std::string& strLogPath) {
  Snmp_pp::DefaultLog::init(new Snmp_pp::AgentLogImpl(strLogPath.c_str()));
}

bool openSigar() {
  const int nStatus = sigar_open(&g_pSigar);
  if (nStatus == SIGAR_OK) return true;
  // A failed open leaves no handle, so shutdown does not close one.
  g_pSigar = nullptr;
  logUserEntry(LOG_LEVEL_FAILURE, "sigar_open() failed, nStatus", nStatus);
  return false;
}

// The boot count lives with the saved MIB data; without that folder it lives
// beside the executable, where the log goes, so a default install keeps it too.
std::uint32_t keepEngineBoots(const std::string& strDir) {
  Agentpp::PersistenceFolder folder;
  if (!folder.exists()) folder = Agentpp::PersistenceFolder(strDir);
  return Agentpp::next_engine_boots(folder, static_cast<std::int64_t>(std::time(nullptr)));
}

// The transport takes the low 16 bits of the configured port; the log shows
// the port as configured.
bool openTransport(int nPort) {
  Snmp_pp::Snmp::socket_startup();
  int nStatus = 0;
  g_pSnmp = new Agentpp::Snmpx(nStatus, static_cast<unsigned short>(nPort));
  if (nStatus != 0) {
    logUserEntry(LOG_LEVEL_FAILURE, "SNMP port init failed, nStatus", nStatus);
    return false;
  }
  logUserEntry(LOG_LEVEL_LIFECYCLE, "SNMP listen port", nPort);
  return true;
}

void createMibAndRequestList() {
  g_pMib = new Agentpp::Mib();
  g_pMib->set_thread_pool(new Agentpp::ThreadPool(WORKER_THREADS));
  g_pReqList = new Agentpp::RequestList();
  Agentpp::Request::init_lock_queue();
  g_pMib->set_request_list(g_pReqList);
  g_pReqList->set_snmp(g_pSnmp);
}

void registerStandardGroups() {
  g_pMib->add(new Agentpp::sysGroup(SYS_DESCR, Agentpp::Oidx(SYS_OBJECT_ID), SYS_SERVICES,
                                    nullptr, nullptr, nullptr));
  g_pMib->add(new Agentpp::snmpGroup());
}

void registerHostGroups(const std::set<std::string>& setWhiteList) {
  g_pCpuGroup = new zph_net::CCpuGroup();
  g_pMib->add(g_pCpuGroup);
  g_pMib->add(new zph_net::CMemoryGroup());
  g_pMib->add(new zph_net::CSystemGroup());
  g_pMib->add(new zph_net::CFileSysGroup());
  g_pMib->add(new zph_net::CNetInterfaceGroup());
  g_pProcessGroup = new zph_net::CProcessGroup(setWhiteList);
  g_pMib->add(g_pProcessGroup);
}

}  // namespace

bool initAgent() { return initAgentIn(getModuleDir()); }

bool initAgentIn(const std::string& strDir) {
  if (isAlreadyInitialized()) {
    logUserEntry(LOG_LEVEL_FAILURE, "Already initialized !");
    return false;
  }
  std::setlocale(LC_ALL, "");

  StartupSettings settings = defaultStartupSettings();
  loadStartupSettings(strDir, settings);

  const std::string strLogPath = strDir + settings.strLogFile;
  installLogger(strLogPath);
  printStartupReport(strLogPath, settings);
  applyLogFilters(settings);
  logStartAndConfiguration(settings);

  if (!openSigar()) return false;
  // Counted before the port opens: no message is answered with an old count.
  const std::uint32_t nEngineBoots = keepEngineBoots(strDir);
  if (!openTransport(settings.nPort)) return false;
  createMibAndRequestList();
  registerStandardGroups();
  registerHostGroups(settings.setWhiteList);
  initSnmpV3(settings.nPort, nEngineBoots, settings.strCommunity, settings.strAdminAuth, settings.strAdminPriv);
  g_pMib->init();
  return true;
}
