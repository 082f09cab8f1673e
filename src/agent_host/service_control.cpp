#include "agent_host/service_control.h"

#include <cstdio>

#include "agent_host/module_dir.h"
#include "platform/path.h"
#include "platform/win_service.h"

const char* const g_pszServiceName = "zph_snmp_agent";

namespace {

constexpr char SERVICE_DESCRIPTION[] = "The SNMP agent of ZPH.";
constexpr int STOP_POLL_LIMIT = 30;
constexpr std::chrono::milliseconds STOP_POLL_INTERVAL(500);

// The service manager with every right, or null once the failure is said.
SC_HANDLE openManager() {
  SC_HANDLE hManager = scm::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (hManager == nullptr) std::printf("OpenSCManager() failed. Need administrator rights.\n");
  return hManager;
}

void closeBoth(SC_HANDLE hService, SC_HANDLE hManager) {
  scm::CloseServiceHandle(hService);
  scm::CloseServiceHandle(hManager);
}

bool setDescription(SC_HANDLE hService) {
  char szDescription[sizeof SERVICE_DESCRIPTION];
  std::snprintf(szDescription, sizeof szDescription, "%s", SERVICE_DESCRIPTION);
  SERVICE_DESCRIPTIONA description;
  description.lpDescription = szDescription;
  return scm::ChangeServiceConfig2A(hService, SERVICE_CONFIG_DESCRIPTION, &description) != 0;
}

// Waits for the stop to finish; status keeps what the stop request returned
// unless a poll got an answer that ends the wait.
void pollUntilStopped(SC_HANDLE hService, SERVICE_STATUS& status, platform::Sleeper& sleeper) {
  for (int nPolls = 0;; ++nPolls) {
    SERVICE_STATUS polled = {};
    if (scm::QueryServiceStatus(hService, &polled) != 1) return;
    if (polled.dwCurrentState == SERVICE_STOPPED || nPolls >= STOP_POLL_LIMIT) {
      status = polled;
      return;
    }
    sleeper.sleepFor(STOP_POLL_INTERVAL);
  }
}

void stopIfRunning(SC_HANDLE hService, SERVICE_STATUS& status, platform::Sleeper& sleeper) {
  if (status.dwCurrentState == SERVICE_STOPPED) return;
  if (scm::ControlService(hService, SERVICE_CONTROL_STOP, &status) == 1) {
    pollUntilStopped(hService, status, sleeper);
  }
}

bool deleteStopped(SC_HANDLE hService, const SERVICE_STATUS& status) {
  if (status.dwCurrentState != SERVICE_STOPPED) {
    std::printf("Stop service timeout.\n");
    return false;
  }
  if (scm::DeleteService(hService) == 0) {
    std::printf("DeleteService() failed.\n");
    return false;
  }
  return true;
}

}  // namespace

std::string serviceCommandLine(const std::string& strModuleDir) {
  return "\"" + strModuleDir + "/" + platform::kServiceExecutableName + "\" -s";
}

// Without the executable's directory the command line would name a wrong program.
bool registerService() {
  const std::string strModuleDir = getModuleDir();
  if (strModuleDir.empty()) {
    std::printf("GetModuleFileName() failed.\n");
    return false;
  }
  return registerServiceIn(strModuleDir);
}

bool registerServiceIn(const std::string& strModuleDir) {
  SC_HANDLE hManager = openManager();
  if (hManager == nullptr) return false;
  SC_HANDLE hExisting = scm::OpenServiceA(hManager, g_pszServiceName, SERVICE_QUERY_CONFIG);
  if (hExisting != nullptr) {
    std::printf("System service %s already exists.\n", g_pszServiceName);
    closeBoth(hExisting, hManager);
    return false;
  }
  const std::string strCommandLine = serviceCommandLine(strModuleDir);
  SC_HANDLE hService = scm::CreateServiceA(
      hManager, g_pszServiceName, g_pszServiceName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
      SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, strCommandLine.c_str(), nullptr, nullptr, nullptr,
      nullptr, nullptr);
  if (hService == nullptr) {
    std::printf("CreateService() failed. Need administrator rights.\n");
    scm::CloseServiceHandle(hManager);
    return false;
  }
  const bool bResult = setDescription(hService);
  closeBoth(hService, hManager);
  if (bResult) std::printf("\nSuccessfully registered system service %s.\n", g_pszServiceName);
  return bResult;
}

bool unregisterService() { return unregisterServiceWith(platform::threadSleeper()); }

bool unregisterServiceWith(platform::Sleeper& sleeper) {
  SC_HANDLE hManager = openManager();
  if (hManager == nullptr) return false;
  SC_HANDLE hService =
      scm::OpenServiceA(hManager, g_pszServiceName, DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (hService == nullptr) {
    std::printf("System service %s not exists.\n", g_pszServiceName);
    scm::CloseServiceHandle(hManager);
    return false;
  }
  SERVICE_STATUS status = {};
  if (scm::QueryServiceStatus(hService, &status) != 1) {
    std::printf("QueryServiceStatus() failed.\n");
    closeBoth(hService, hManager);
    return false;
  }
  stopIfRunning(hService, status, sleeper);
  const bool bResult = deleteStopped(hService, status);
  closeBoth(hService, hManager);
  if (bResult) std::printf("\nSuccessfully unregistered system service %s.\n", g_pszServiceName);
  return bResult;
}
