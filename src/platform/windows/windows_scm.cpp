// The executable's service control manager on Windows: the system's own.
#include "platform/scm.h"

namespace platform {
namespace {

class WindowsScm : public IScm {
 public:
  SC_HANDLE openManager(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwAccess) override {
    return ::OpenSCManagerA(lpMachineName, lpDatabaseName, dwAccess);
  }
  SC_HANDLE openService(SC_HANDLE hManager, LPCSTR lpServiceName, DWORD dwAccess) override {
    return ::OpenServiceA(hManager, lpServiceName, dwAccess);
  }
  SC_HANDLE createService(SC_HANDLE hManager, const ServiceCreation& c) override {
    return ::CreateServiceA(hManager, c.lpServiceName, c.lpDisplayName, c.dwDesiredAccess, c.dwServiceType,
                            c.dwStartType, c.dwErrorControl, c.lpBinaryPathName, c.lpLoadOrderGroup, c.lpdwTagId,
                            c.lpDependencies, c.lpServiceStartName, c.lpPassword);
  }
  BOOL changeConfig2(SC_HANDLE hService, DWORD dwInfoLevel, void* lpInfo) override {
    return ::ChangeServiceConfig2A(hService, dwInfoLevel, lpInfo);
  }
  BOOL queryStatus(SC_HANDLE hService, LPSERVICE_STATUS lpStatus) override {
    return ::QueryServiceStatus(hService, lpStatus);
  }
  BOOL control(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpStatus) override {
    return ::ControlService(hService, dwControl, lpStatus);
  }
  BOOL deleteService(SC_HANDLE hService) override { return ::DeleteService(hService); }
  BOOL closeHandle(SC_HANDLE hObject) override { return ::CloseServiceHandle(hObject); }
  BOOL startDispatcher(const SERVICE_TABLE_ENTRYA* lpTable) override {
    return ::StartServiceCtrlDispatcherA(lpTable);
  }
  SERVICE_STATUS_HANDLE registerHandler(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandler) override {
    return ::RegisterServiceCtrlHandlerA(lpServiceName, lpHandler);
  }
  BOOL setStatus(SERVICE_STATUS_HANDLE hStatus, LPSERVICE_STATUS lpStatus) override {
    return ::SetServiceStatus(hStatus, lpStatus);
  }
};

}  // namespace

IScm& productionScm() {
  static WindowsScm scm;
  return scm;
}

}  // namespace platform
