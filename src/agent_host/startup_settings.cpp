#include "agent_host/startup_settings.h"

#include <cstdio>

#include "agent_host/agent_log.h"
#include "agent_host/config.h"
#include "snmp/log.h"

namespace {

constexpr const char* CONFIG_FILE = "/snmp_agent_cfg.xml";
constexpr const char* FALLBACK_CONFIG_FILE = "/../common/sysconfig/snmp_agent_cfg.xml";

bool loadConfigFile(const std::string& strPath, StartupSettings& s) {
  return loadXmlConfig(strPath, s.nPort, s.strLogFile, s.nErrorFilter, s.nWarningFilter,
                       s.nEventFilter, s.nInfoFilter, s.nDebugFilter, s.nUserFilter, s.strCommunity,
                       s.strAdminAuth, s.strAdminPriv, s.setWhiteList);
}

}  // namespace

StartupSettings defaultStartupSettings() {
  StartupSettings settings;
  settings.strCommunity = HOSTPROBE_DEFAULT_COMMUNITY;
  settings.strAdminAuth = HOSTPROBE_DEFAULT_ADMIN_AUTH_PASSWD;
  settings.strAdminPriv = HOSTPROBE_DEFAULT_ADMIN_PRIV_PASSWD;
  return settings;
}

void loadStartupSettings(const std::string& strDir, StartupSettings& settings) {
  if (loadConfigFile(strDir + CONFIG_FILE, settings)) return;
  if (loadConfigFile(strDir + FALLBACK_CONFIG_FILE, settings)) return;
  std::printf("No config file loaded sucessfully.\n");
}

void printStartupReport(const std::string& strLogPath, const StartupSettings& settings) {
  std::printf("\nLogFile: %s\n", strLogPath.c_str());
  std::printf("\nerror_filter\t=\t%d\n", settings.nErrorFilter);
  std::printf("warning_filter\t=\t%d\n", settings.nWarningFilter);
  std::printf("event_filter\t=\t%d\n", settings.nEventFilter);
  std::printf("info_filter\t=\t%d\n", settings.nInfoFilter);
  std::printf("debug_filter\t=\t%d\n", settings.nDebugFilter);
  std::printf("user_filter\t=\t%d\n", settings.nUserFilter);
}

void applyLogFilters(const StartupSettings& settings) {
  Snmp_pp::AgentLog* pLog = Snmp_pp::DefaultLog::log();
  pLog->set_filter(Snmp_pp::ERROR_LOG, static_cast<unsigned char>(settings.nErrorFilter));
  pLog->set_filter(Snmp_pp::WARNING_LOG, static_cast<unsigned char>(settings.nWarningFilter));
  pLog->set_filter(Snmp_pp::EVENT_LOG, static_cast<unsigned char>(settings.nEventFilter));
  pLog->set_filter(Snmp_pp::INFO_LOG, static_cast<unsigned char>(settings.nInfoFilter));
  pLog->set_filter(Snmp_pp::DEBUG_LOG, static_cast<unsigned char>(settings.nDebugFilter));
  pLog->set_filter(Snmp_pp::USER_LOG, static_cast<unsigned char>(settings.nUserFilter));
}

void logStartAndConfiguration(const StartupSettings& settings) {
  logUserEntry(LOG_LEVEL_LIFECYCLE, "===================== start =====================");
  logUserEntry(LOG_LEVEL_CONFIGURATION, "nPort", settings.nPort);
  logUserEntry(LOG_LEVEL_CONFIGURATION, "strCommunity");
  logUserEntry(LOG_LEVEL_CONFIGURATION, "strAdminAuth");
  logUserEntry(LOG_LEVEL_CONFIGURATION, "strAdminPriv");
}
