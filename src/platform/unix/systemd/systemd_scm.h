// The service control manager on a host that systemd runs: a service is a
// unit file in the unit directory, controlled through systemctl, and the "-s"
// run reports its states with sd_notify.
#pragma once

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/scm.h"
#include "platform/unix/systemd/command.h"

namespace platform {
namespace systemd {

struct SystemdPaths {
  std::string strUnitDir = "/etc/systemd/system";
  std::string strSystemctl = "/usr/bin/systemctl";
  // Present exactly when systemd is the running init system.
  std::string strBootedDir = "/run/systemd/system";
};

class SystemdScm : public IScm {
 public:
  explicit SystemdScm(SystemdPaths paths = SystemdPaths(),
                      std::chrono::milliseconds nCommandLimit = std::chrono::seconds(30));
  ~SystemdScm() override;

  // Open only for root, on a host booted with systemd, with systemctl there.
  SC_HANDLE openManager(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwAccess) override;
  // The service exists when its unit file is in the unit directory.
  SC_HANDLE openService(SC_HANDLE hManager, LPCSTR lpServiceName, DWORD dwAccess) override;
  // Only an own-process service started at boot, as root: writes the unit,
  // reloads systemd and enables the unit; on any failure removes it again.
  SC_HANDLE createService(SC_HANDLE hManager, const ServiceCreation& creation) override;
  // The description: rewrites the unit and reloads systemd.
  BOOL changeConfig2(SC_HANDLE hService, DWORD dwInfoLevel, void* lpInfo) override;
  BOOL queryStatus(SC_HANDLE hService, LPSERVICE_STATUS lpStatus) override;
  // Only the stop control; asks systemd to stop without waiting for it.
  BOOL control(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpStatus) override;
  BOOL deleteService(SC_HANDLE hService) override;
  BOOL closeHandle(SC_HANDLE hObject) override;
  // Outside a systemd service (no NOTIFY_SOCKET) returns 0 at once.
  BOOL startDispatcher(const SERVICE_TABLE_ENTRYA* lpTable) override;
  SERVICE_STATUS_HANDLE registerHandler(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandler) override;
  BOOL setStatus(SERVICE_STATUS_HANDLE hStatus, LPSERVICE_STATUS lpStatus) override;

 private:
  struct Handle;
  class Dispatch;

  Handle* lookUp(SC_HANDLE hObject, bool bService, DWORD dwNeeded);
  // A new handle, kept until it is closed (strUnit is empty for the manager).
  SC_HANDLE keep(bool bService, const std::string& strUnit, DWORD dwAccess);
  std::string unitPath(const std::string& strUnit) const;
  bool systemctl(std::vector<std::string> args, std::string* output = nullptr);
  bool writeUnit(const std::string& strUnit, const std::string& strText, bool bReplace);
  DWORD activeState(const std::string& strUnit);
  void serveControls(Dispatch& dispatch);

  SystemdPaths paths_;
  std::chrono::milliseconds nCommandLimit_;
  std::mutex handlesLock_;
  std::set<Handle*> handles_;
  std::mutex dispatchLock_;
  Dispatch* dispatch_ = nullptr;
};

}  // namespace systemd
}  // namespace platform
