// The settings start-up works with: built-in defaults, overwritten by the
// configuration file, reported on standard output and handed to the logger.
#pragma once

#include <set>
#include <string>

struct StartupSettings {
  int nPort = 4700;
  std::string strLogFile = "/hostprobe.log";
  int nErrorFilter = 15;
  int nWarningFilter = 4;
  int nEventFilter = 0;
  int nInfoFilter = 0;
  int nDebugFilter = 0;
  int nUserFilter = 5;
  // Secrets: never printed or logged.
  std::string strCommunity;
  std::string strAdminAuth;
  std::string strAdminPriv;
  std::set<std::string> setWhiteList;
};

// The defaults, the credentials taken from the build settings.
StartupSettings defaultStartupSettings();

// Reads "snmp_agent_cfg.xml" from strDir and, when that does not load
// completely, from strDir's "../common/sysconfig/" over what the first set.
void loadStartupSettings(const std::string& strDir, StartupSettings& settings);

// The log file path, the six filters as configured, on standard output.
void printStartupReport(const std::string& strLogPath, const StartupSettings& settings);

// Sets the installed logger's six class filters from the low 8 bits of each value.
void applyLogFilters(const StartupSettings& settings);

// The start line and the configuration dump; the secrets by label only.
void logStartAndConfiguration(const StartupSettings& settings);
