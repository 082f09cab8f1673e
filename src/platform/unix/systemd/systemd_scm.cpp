#include "platform/unix/systemd/systemd_scm.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unix/file_descriptor.h"
#include "platform/unix/systemd/unit_file.h"

namespace platform {
namespace systemd {

struct SystemdScm::Handle {
  bool bService = false;
  std::string strUnit;
  DWORD dwAccess = 0;
};

namespace {

// Letters, digits and ":-_." only: the name becomes a file name in the unit
// directory and an argument of systemctl.
bool isUnitName(LPCSTR lpName) {
  if (lpName == nullptr || *lpName == '\0') return false;
  for (const char* c = lpName; *c; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != ':' && *c != '-' && *c != '_' &&
        *c != '.') {
      return false;
    }
  }
  return true;
}

bool isDirectory(const std::string& strPath) {
  struct stat info;
  return stat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool readText(const std::string& strPath, std::string& strText) {
  std::ifstream file(strPath);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  strText = text.str();
  return !file.bad();
}

std::string trimmed(const std::string& strText) {
  const std::size_t nEnd = strText.find_last_not_of(" \t\r\n");
  return nEnd == std::string::npos ? std::string() : strText.substr(0, nEnd + 1);
}

// The one creation this backend can express: an own-process service started
// at boot under root, with no group, tag, dependencies or password.
bool isExpressible(const ServiceCreation& creation) {
  return creation.dwServiceType == SERVICE_WIN32_OWN_PROCESS &&
         creation.dwStartType == SERVICE_AUTO_START && creation.lpBinaryPathName != nullptr &&
         creation.lpLoadOrderGroup == nullptr && creation.lpdwTagId == nullptr &&
         creation.lpDependencies == nullptr && creation.lpServiceStartName == nullptr &&
         creation.lpPassword == nullptr;
}

}  // namespace

SystemdScm::SystemdScm(SystemdPaths paths, std::chrono::milliseconds nCommandLimit)
    : paths_(std::move(paths)), nCommandLimit_(nCommandLimit) {}

SystemdScm::~SystemdScm() {
  for (Handle* handle : handles_) delete handle;
}

SC_HANDLE SystemdScm::keep(bool bService, const std::string& strUnit, DWORD dwAccess) {
  Handle* handle = new Handle{bService, strUnit, dwAccess};
  std::lock_guard<std::mutex> guard(handlesLock_);
  handles_.insert(handle);
  return reinterpret_cast<SC_HANDLE>(handle);
}

SystemdScm::Handle* SystemdScm::lookUp(SC_HANDLE hObject, bool bService, DWORD dwNeeded) {
  std::lock_guard<std::mutex> guard(handlesLock_);
  const auto found = handles_.find(reinterpret_cast<Handle*>(hObject));
  if (found == handles_.end()) return nullptr;
  Handle* handle = *found;
  if (handle->bService != bService || (handle->dwAccess & dwNeeded) != dwNeeded) return nullptr;
  return handle;
}

std::string SystemdScm::unitPath(const std::string& strUnit) const {
  return paths_.strUnitDir + "/" + strUnit;
}

bool SystemdScm::systemctl(std::vector<std::string> args, std::string* output) {
  args.insert(args.begin(), paths_.strSystemctl);
  CommandResult result = runCommand(args, nCommandLimit_);
  if (output) *output = std::move(result.strOutput);
  return result.bFinished && result.nExitCode == 0;
}

// A temporary file beside the unit, renamed over it (or linked to its name,
// which fails when one exists), so systemd never reads half a unit.
bool SystemdScm::writeUnit(const std::string& strUnit, const std::string& strText, bool bReplace) {
  std::string strTemporary = paths_.strUnitDir + "/." + strUnit + ".XXXXXX";
  const int fd = mkstemp(strTemporary.data());
  if (fd < 0) return false;
  bool bWritten = fchmod(fd, 0644) == 0 && writeAll(fd, strText) && fsync(fd) == 0;
  bWritten = close(fd) == 0 && bWritten;
  const std::string strTarget = unitPath(strUnit);
  if (bWritten && bReplace) {
    bWritten = rename(strTemporary.c_str(), strTarget.c_str()) == 0;
  } else if (bWritten) {
    bWritten = link(strTemporary.c_str(), strTarget.c_str()) == 0;
  }
  if (!bWritten || !bReplace) unlink(strTemporary.c_str());
  return bWritten;
}

DWORD SystemdScm::activeState(const std::string& strUnit) {
  std::string strOutput;
  if (!systemctl({"show", "-p", "ActiveState", "--value", strUnit}, &strOutput)) return 0;
  return serviceStateOf(trimmed(strOutput));
}

SC_HANDLE SystemdScm::openManager(LPCSTR /*lpMachineName*/, LPCSTR /*lpDatabaseName*/,
                                  DWORD dwAccess) {
  if (geteuid() != 0 || !isDirectory(paths_.strBootedDir) ||
      access(paths_.strSystemctl.c_str(), X_OK) != 0) {
    return nullptr;
  }
  return keep(false, std::string(), dwAccess);
}

SC_HANDLE SystemdScm::openService(SC_HANDLE hManager, LPCSTR lpServiceName, DWORD dwAccess) {
  if (lookUp(hManager, false, 0) == nullptr || !isUnitName(lpServiceName)) return nullptr;
  const std::string strUnit = std::string(lpServiceName) + ".service";
  if (access(unitPath(strUnit).c_str(), F_OK) != 0) return nullptr;
  return keep(true, strUnit, dwAccess);
}

SC_HANDLE SystemdScm::createService(SC_HANDLE hManager, const ServiceCreation& creation) {
  if (lookUp(hManager, false, 0) == nullptr || !isUnitName(creation.lpServiceName) ||
      !isExpressible(creation)) {
    return nullptr;
  }
  const std::optional<std::string> execStart = execStartOf(creation.lpBinaryPathName);
  const std::optional<std::string> workingDirectory = workingDirectoryOf(creation.lpBinaryPathName);
  if (!execStart || !workingDirectory) return nullptr;
  const std::string strUnit = std::string(creation.lpServiceName) + ".service";
  if (!writeUnit(strUnit, unitText(*execStart, *workingDirectory), false)) return nullptr;
  const bool bReloaded = systemctl({"daemon-reload"});
  if (!bReloaded || !systemctl({"enable", strUnit})) {
    unlink(unitPath(strUnit).c_str());
    // So systemd forgets the unit it has just loaded.
    if (bReloaded) systemctl({"daemon-reload"});
    return nullptr;
  }
  return keep(true, strUnit, creation.dwDesiredAccess);
}

BOOL SystemdScm::changeConfig2(SC_HANDLE hService, DWORD dwInfoLevel, void* lpInfo) {
  const Handle* handle = lookUp(hService, true, SERVICE_CHANGE_CONFIG);
  if (handle == nullptr || dwInfoLevel != SERVICE_CONFIG_DESCRIPTION || lpInfo == nullptr) return 0;
  const LPCSTR lpDescription = static_cast<SERVICE_DESCRIPTIONA*>(lpInfo)->lpDescription;
  std::string strUnitText;
  if (lpDescription == nullptr || !readText(unitPath(handle->strUnit), strUnitText)) return 0;
  const std::optional<std::string> described = withDescription(strUnitText, lpDescription);
  if (!described || !writeUnit(handle->strUnit, *described, true)) return 0;
  return systemctl({"daemon-reload"}) ? 1 : 0;
}

BOOL SystemdScm::queryStatus(SC_HANDLE hService, LPSERVICE_STATUS lpStatus) {
  const Handle* handle = lookUp(hService, true, SERVICE_QUERY_STATUS);
  if (handle == nullptr || lpStatus == nullptr) return 0;
  const DWORD dwState = activeState(handle->strUnit);
  if (dwState == 0) return 0;
  *lpStatus = SERVICE_STATUS{};
  lpStatus->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  lpStatus->dwCurrentState = dwState;
  lpStatus->dwControlsAccepted = dwState == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  return 1;
}

BOOL SystemdScm::control(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpStatus) {
  const Handle* handle = lookUp(hService, true, SERVICE_STOP);
  if (handle == nullptr || dwControl != SERVICE_CONTROL_STOP || lpStatus == nullptr) return 0;
  if (!systemctl({"stop", "--no-block", handle->strUnit})) return 0;
  if (queryStatus(hService, lpStatus) != 1) {
    *lpStatus = SERVICE_STATUS{};
    lpStatus->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    lpStatus->dwCurrentState = SERVICE_STOP_PENDING;
  }
  return 1;
}

BOOL SystemdScm::deleteService(SC_HANDLE hService) {
  const Handle* handle = lookUp(hService, true, DELETE);
  if (handle == nullptr || !systemctl({"disable", handle->strUnit})) return 0;
  if (unlink(unitPath(handle->strUnit).c_str()) != 0) return 0;
  const bool bReloaded = systemctl({"daemon-reload"});
  // Only clears a failed state systemd may still remember; its result does not matter.
  systemctl({"reset-failed", handle->strUnit});
  return bReloaded ? 1 : 0;
}

BOOL SystemdScm::closeHandle(SC_HANDLE hObject) {
  std::lock_guard<std::mutex> guard(handlesLock_);
  const auto found = handles_.find(reinterpret_cast<Handle*>(hObject));
  if (found == handles_.end()) return 0;
  delete *found;
  handles_.erase(found);
  return 1;
}

}  // namespace systemd
}  // namespace platform
