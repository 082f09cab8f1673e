#include "platform/win_service.h"

#include "platform/scm.h"

namespace scm {

using platform::installedScm;

SC_HANDLE OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  return installedScm().openManager(lpMachineName, lpDatabaseName, dwDesiredAccess);
}

SC_HANDLE OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  return installedScm().openService(hSCManager, lpServiceName, dwDesiredAccess);
}

SC_HANDLE CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                         DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                         DWORD* lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                         LPCSTR lpPassword) {
  const platform::ServiceCreation creation{lpServiceName,    lpDisplayName,  dwDesiredAccess,
                                           dwServiceType,    dwStartType,    dwErrorControl,
                                           lpBinaryPathName, lpLoadOrderGroup, lpdwTagId,
                                           lpDependencies,   lpServiceStartName, lpPassword};
  return installedScm().createService(hSCManager, creation);
}

BOOL ChangeServiceConfig2A(SC_HANDLE hService, DWORD dwInfoLevel, void* lpInfo) {
  return installedScm().changeConfig2(hService, dwInfoLevel, lpInfo);
}

BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  return installedScm().queryStatus(hService, lpServiceStatus);
}

BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  return installedScm().control(hService, dwControl, lpServiceStatus);
}

BOOL DeleteService(SC_HANDLE hService) { return installedScm().deleteService(hService); }

BOOL CloseServiceHandle(SC_HANDLE hSCObject) { return installedScm().closeHandle(hSCObject); }

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable) {
  return installedScm().startDispatcher(lpServiceStartTable);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR lpServiceName,
                                                  LPHANDLER_FUNCTION lpHandlerProc) {
  return installedScm().registerHandler(lpServiceName, lpHandlerProc);
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus) {
  return installedScm().setStatus(hServiceStatus, lpServiceStatus);
}

}  // namespace scm
