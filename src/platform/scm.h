// The service control manager behind the scm:: operations: one backend per
// platform, and a scripted one in tests.
#pragma once

#include "platform/win_service.h"

namespace platform {

// The arguments of CreateServiceA, in its order. Texts are UTF-8 everywhere;
// the Windows backend hands them to the wide calls, so a command line may name
// any folder.
struct ServiceCreation {
  LPCSTR lpServiceName;
  LPCSTR lpDisplayName;
  DWORD dwDesiredAccess;
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPCSTR lpBinaryPathName;
  LPCSTR lpLoadOrderGroup;
  DWORD* lpdwTagId;
  LPCSTR lpDependencies;
  LPCSTR lpServiceStartName;
  LPCSTR lpPassword;
};

// Each operation has the contract of the Windows operation it stands for.
class IScm {
 public:
  virtual ~IScm() = default;
  virtual SC_HANDLE openManager(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwAccess) = 0;
  virtual SC_HANDLE openService(SC_HANDLE hManager, LPCSTR lpServiceName, DWORD dwAccess) = 0;
  virtual SC_HANDLE createService(SC_HANDLE hManager, const ServiceCreation& creation) = 0;
  virtual BOOL changeConfig2(SC_HANDLE hService, DWORD dwInfoLevel, void* lpInfo) = 0;
  virtual BOOL queryStatus(SC_HANDLE hService, LPSERVICE_STATUS lpStatus) = 0;
  virtual BOOL control(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpStatus) = 0;
  virtual BOOL deleteService(SC_HANDLE hService) = 0;
  virtual BOOL closeHandle(SC_HANDLE hObject) = 0;
  virtual BOOL startDispatcher(const SERVICE_TABLE_ENTRYA* lpTable) = 0;
  virtual SERVICE_STATUS_HANDLE registerHandler(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandler) = 0;
  virtual BOOL setStatus(SERVICE_STATUS_HANDLE hStatus, LPSERVICE_STATUS lpStatus) = 0;
};

// The backend the scm:: operations use from now on; null puts back the
// default, a manager that never opens and never dispatches.
void installScm(IScm* backend);
IScm& installedScm();

// The platform's real service control manager; defined by the backend the
// executable links.
IScm& productionScm();

}  // namespace platform
