#include "agent_host/service_run.h"

#include <cstdio>
#include <mutex>

#include "agent_host/agent_state.h"
#include "agent_host/console_run.h"
#include "agent_host/module_dir.h"
#include "agent_host/service_control.h"
#include "platform/file_paths.h"

SERVICE_STATUS* g_pServiceStatus = nullptr;
SERVICE_STATUS_HANDLE g_hServiceStatus = nullptr;

namespace {

// serviceMain and serviceStrl change and report the one record from two
// threads; each change and its report happen under this lock, so every report
// is consistent and nothing follows the stopped report.
std::mutex g_statusLock;

void reportStopped() {
  std::lock_guard<std::mutex> guard(g_statusLock);
  g_pServiceStatus->dwCurrentState = SERVICE_STOPPED;
  setExitCodesOfRun(*g_pServiceStatus, g_bStop.load());
  scm::SetServiceStatus(g_hServiceStatus, g_pServiceStatus);
}

// Registers the handler and reports start pending, then running. A stop
// control waits for the lock, so it is never reported before these two.
bool registerAndReportRunning() {
  std::lock_guard<std::mutex> guard(g_statusLock);
  g_pServiceStatus->dwCurrentState = SERVICE_START_PENDING;
  g_pServiceStatus->dwControlsAccepted = SERVICE_ACCEPT_STOP;
  g_hServiceStatus = scm::RegisterServiceCtrlHandlerA(g_pszServiceName, serviceStrl);
  if (g_hServiceStatus == nullptr) {
    std::printf("serviceMain(): RegisterServiceCtrlHandler() return NULL !");
    return false;
  }
  scm::SetServiceStatus(g_hServiceStatus, g_pServiceStatus);
  g_pServiceStatus->dwWin32ExitCode = 0;
  g_pServiceStatus->dwCheckPoint = 0;
  g_pServiceStatus->dwWaitHint = 0;
  g_pServiceStatus->dwCurrentState = SERVICE_RUNNING;
  scm::SetServiceStatus(g_hServiceStatus, g_pServiceStatus);
  return true;
}

// A stop that comes after the stopped report changes nothing.
void reportStopPending() {
  std::lock_guard<std::mutex> guard(g_statusLock);
  if (g_pServiceStatus == nullptr || g_pServiceStatus->dwCurrentState == SERVICE_STOPPED) return;
  g_pServiceStatus->dwCurrentState = SERVICE_STOP_PENDING;
  scm::SetServiceStatus(g_hServiceStatus, g_pServiceStatus);
}

}  // namespace

void createServiceStatus() {
  g_pServiceStatus = new SERVICE_STATUS;
  g_pServiceStatus->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_pServiceStatus->dwCurrentState = SERVICE_STOPPED;
  g_pServiceStatus->dwControlsAccepted = SERVICE_ACCEPT_STOP;
  g_pServiceStatus->dwWin32ExitCode = 0;
  g_pServiceStatus->dwServiceSpecificExitCode = 0;
  g_pServiceStatus->dwCheckPoint = 0;
  g_pServiceStatus->dwWaitHint = 0;
}

void freeServiceStatus() {
  std::lock_guard<std::mutex> guard(g_statusLock);
  delete g_pServiceStatus;
  g_pServiceStatus = nullptr;
}

int runServiceDispatcher() {
  createServiceStatus();
  char szServiceName[32];
  std::snprintf(szServiceName, sizeof szServiceName, "%s", g_pszServiceName);
  const SERVICE_TABLE_ENTRYA table[] = {{szServiceName, serviceMain}, {nullptr, nullptr}};
  if (scm::StartServiceCtrlDispatcherA(table) == 0) {
    std::printf("StartServiceCtrlDispatcher() failed.\n");
    std::printf("May not be started by Service Manager.\n");
  }
  freeServiceStatus();
  return exitCodeOfRun();
}

void WINAPI serviceMain(DWORD /*dwArgc*/, LPSTR* /*lpszArgv*/) {
  const std::string strModuleDir = getModuleDir();
  if (!platform::enterDirectory(strModuleDir)) std::printf("serviceMain(): cannot enter the program's folder.\n");
  runServiceIn(strModuleDir);
}

void runServiceIn(const std::string& strModuleDir) {
  if (!registerAndReportRunning()) return;
  runAgentUntilStopped(strModuleDir);
  reportStopped();
}

void setExitCodesOfRun(SERVICE_STATUS& status, bool bStopAsked) {
  status.dwWin32ExitCode = bStopAsked ? 0 : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = bStopAsked ? 0 : 1;
}

void WINAPI serviceStrl(DWORD dwControl) {
  switch (dwControl) {
    case SERVICE_CONTROL_STOP:
      g_bStop.store(true);
      reportStopPending();
      break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_INTERROGATE:
    case SERVICE_CONTROL_SHUTDOWN:
      break;
    default:
      std::printf("serviceStrl(): Invalid operation code !");
  }
}
