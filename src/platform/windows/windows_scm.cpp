// The executable's service control manager on Windows: the system's own.
// The calls that take a name or the command line are the wide ones; the
// dispatcher, the handler registration and the description take only the
// program's own ASCII texts.
#include <string>

#include "platform/scm.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// A UTF-8 argument as the wide text the system takes; null stays null. Text
// that is not UTF-8 becomes the empty text, which names no service and no
// program, so the call fails instead of naming another one.
class WideArgument {
 public:
  explicit WideArgument(LPCSTR text) : bNull_(text == nullptr), wide_(bNull_ ? std::wstring() : utf16Of(text)) {}
  LPCWSTR get() const { return bNull_ ? nullptr : wide_.c_str(); }

 private:
  bool bNull_;
  std::wstring wide_;
};

class WindowsScm : public IScm {
 public:
  SC_HANDLE openManager(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwAccess) override {
    return ::OpenSCManagerW(WideArgument(lpMachineName).get(), WideArgument(lpDatabaseName).get(), dwAccess);
  }
  SC_HANDLE openService(SC_HANDLE hManager, LPCSTR lpServiceName, DWORD dwAccess) override {
    return ::OpenServiceW(hManager, WideArgument(lpServiceName).get(), dwAccess);
  }
  // The agent names no dependencies: a list of them, ended by two NULs, would
  // need a conversion of its own.
  SC_HANDLE createService(SC_HANDLE hManager, const ServiceCreation& c) override {
    return ::CreateServiceW(hManager, WideArgument(c.lpServiceName).get(), WideArgument(c.lpDisplayName).get(),
                            c.dwDesiredAccess, c.dwServiceType, c.dwStartType, c.dwErrorControl,
                            WideArgument(c.lpBinaryPathName).get(), WideArgument(c.lpLoadOrderGroup).get(),
                            c.lpdwTagId, WideArgument(c.lpDependencies).get(),
                            WideArgument(c.lpServiceStartName).get(), WideArgument(c.lpPassword).get());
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
