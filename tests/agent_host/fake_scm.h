// A scripted service control manager: answers as its script says, and keeps
// every call, in order, with the access masks passed, and every status report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent_host/service_run.h"
#include "platform/scm.h"
#include "platform/sleeper.h"

namespace agent_test {

struct ScmScript {
  bool bManager = true;
  bool bServiceExists = false;
  bool bCreate = true;
  bool bDescription = true;
  bool bQuery = true;                 // the query before any stop request
  DWORD dwState = SERVICE_STOPPED;    // the state that query finds
  bool bStopAccepted = true;
  int nStoppedAtPoll = 1;             // the poll that finds it stopped; 0: none does
  int nFailingPoll = 0;               // the poll whose query fails; 0: none
  bool bDelete = true;
  bool bRegisterHandler = true;
  BOOL bDispatcher = 0;
};

inline std::string hex(DWORD dwValue) {
  char szText[16];
  std::snprintf(szText, sizeof szText, "0x%X", static_cast<unsigned>(dwValue));
  return szText;
}

inline std::string textOr(LPCSTR lpText) { return lpText ? "[" + std::string(lpText) + "]" : "null"; }

class FakeScm : public platform::IScm, public platform::Sleeper {
 public:
  explicit FakeScm(ScmScript script = ScmScript()) : script_(script) {}

  SC_HANDLE openManager(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwAccess) override {
    record("OpenSCManagerA(" + textOr(lpMachineName) + ", " + textOr(lpDatabaseName) + ", " +
           hex(dwAccess) + ")");
    return script_.bManager ? handle("manager") : nullptr;
  }
  SC_HANDLE openService(SC_HANDLE hManager, LPCSTR lpServiceName, DWORD dwAccess) override {
    record("OpenServiceA(" + nameOf(hManager) + ", " + textOr(lpServiceName) + ", " + hex(dwAccess) + ")");
    return script_.bServiceExists ? handle("service") : nullptr;
  }
  SC_HANDLE createService(SC_HANDLE hManager, const platform::ServiceCreation& c) override {
    record("CreateServiceA(" + nameOf(hManager) + ", " + textOr(c.lpServiceName) + ", " +
           textOr(c.lpDisplayName) + ", " + hex(c.dwDesiredAccess) + ", " + hex(c.dwServiceType) +
           ", " + hex(c.dwStartType) + ", " + hex(c.dwErrorControl) + ", " +
           textOr(c.lpBinaryPathName) + ", " + textOr(c.lpLoadOrderGroup) + ", " +
           (c.lpdwTagId ? "tag" : "null") + ", " + textOr(c.lpDependencies) + ", " +
           textOr(c.lpServiceStartName) + ", " + textOr(c.lpPassword) + ")");
    return script_.bCreate ? handle("created") : nullptr;
  }
  BOOL changeConfig2(SC_HANDLE hService, DWORD dwInfoLevel, void* lpInfo) override {
    const LPCSTR lpDescription = static_cast<SERVICE_DESCRIPTIONA*>(lpInfo)->lpDescription;
    record("ChangeServiceConfig2A(" + nameOf(hService) + ", " + hex(dwInfoLevel) + ", " +
           textOr(lpDescription) + ")");
    return script_.bDescription ? 1 : 0;
  }
  BOOL queryStatus(SC_HANDLE hService, LPSERVICE_STATUS lpStatus) override {
    record("QueryServiceStatus(" + nameOf(hService) + ")");
    if (!bStopSent_) {
      if (!script_.bQuery) return 0;
      *lpStatus = statusOf(script_.dwState);
      return 1;
    }
    ++nPolls_;
    if (nPolls_ == script_.nFailingPoll) return 0;
    const bool bStopped = script_.nStoppedAtPoll > 0 && nPolls_ >= script_.nStoppedAtPoll;
    *lpStatus = statusOf(bStopped ? SERVICE_STOPPED : SERVICE_STOP_PENDING);
    return 1;
  }
  BOOL control(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpStatus) override {
    record("ControlService(" + nameOf(hService) + ", " + hex(dwControl) + ")");
    if (!script_.bStopAccepted) return 0;
    bStopSent_ = true;
    *lpStatus = statusOf(SERVICE_STOP_PENDING);
    return 1;
  }
  BOOL deleteService(SC_HANDLE hService) override {
    record("DeleteService(" + nameOf(hService) + ")");
    return script_.bDelete ? 1 : 0;
  }
  BOOL closeHandle(SC_HANDLE hObject) override {
    record("CloseServiceHandle(" + nameOf(hObject) + ")");
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& open : open_) {
      if (reinterpret_cast<SC_HANDLE>(open.get()) == hObject) {
        open.reset();
        return 1;
      }
    }
    return 0;
  }
  BOOL startDispatcher(const SERVICE_TABLE_ENTRYA* lpTable) override {
    std::string strEntries;
    for (const SERVICE_TABLE_ENTRYA* entry = lpTable;; ++entry) {
      strEntries += textOr(entry->lpServiceName) + (entry->lpServiceProc ? "+proc" : "+null");
      if (entry->lpServiceName == nullptr && entry->lpServiceProc == nullptr) break;
      strEntries += ", ";
    }
    record("StartServiceCtrlDispatcherA(" + strEntries + ")");
    dispatchedProc_ = lpTable[0].lpServiceProc;
    // The record the "-s" run hands over must exist while the dispatcher runs.
    if (g_pServiceStatus) statusAtDispatch_ = *g_pServiceStatus;
    return script_.bDispatcher;
  }
  SERVICE_STATUS_HANDLE registerHandler(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandler) override {
    record("RegisterServiceCtrlHandlerA(" + textOr(lpServiceName) + ")");
    if (!script_.bRegisterHandler) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    handler_ = lpHandler;
    return statusHandle();
  }
  BOOL setStatus(SERVICE_STATUS_HANDLE hStatus, LPSERVICE_STATUS lpStatus) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (hStatus != statusHandle()) return 0;
    reports_.push_back(*lpStatus);
    reported_.notify_all();
    return 1;
  }

  void sleepFor(std::chrono::milliseconds duration) override {
    record("sleep " + std::to_string(duration.count()));
  }

  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }
  std::vector<SERVICE_STATUS> reports() {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_;
  }
  std::size_t openHandles() {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t nOpen = 0;
    for (const auto& open : open_) nOpen += open ? 1 : 0;
    return nOpen;
  }
  LPHANDLER_FUNCTION handler() {
    std::lock_guard<std::mutex> guard(lock_);
    return handler_;
  }
  LPSERVICE_MAIN_FUNCTIONA dispatchedProc() const { return dispatchedProc_; }
  const SERVICE_STATUS& statusAtDispatch() const { return statusAtDispatch_; }
  SERVICE_STATUS_HANDLE statusHandle() { return reinterpret_cast<SERVICE_STATUS_HANDLE>(&statusToken_); }

  bool waitForReport(DWORD dwState, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    return reported_.wait_for(guard, timeout, [&] {
      for (const SERVICE_STATUS& report : reports_) {
        if (report.dwCurrentState == dwState) return true;
      }
      return false;
    });
  }

 private:
  struct Handle {
    std::string strName;
  };

  static SERVICE_STATUS statusOf(DWORD dwState) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = dwState;
    return status;
  }
  void record(const std::string& strCall) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(strCall);
  }
  SC_HANDLE handle(const std::string& strName) {
    std::lock_guard<std::mutex> guard(lock_);
    open_.push_back(std::make_unique<Handle>(Handle{strName}));
    return reinterpret_cast<SC_HANDLE>(open_.back().get());
  }
  std::string nameOf(SC_HANDLE hObject) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& open : open_) {
      if (open && reinterpret_cast<SC_HANDLE>(open.get()) == hObject) return open->strName;
    }
    return "invalid";
  }

  ScmScript script_;
  std::mutex lock_;
  std::condition_variable reported_;
  std::vector<std::string> calls_;
  std::vector<std::unique_ptr<Handle>> open_;
  std::vector<SERVICE_STATUS> reports_;
  LPHANDLER_FUNCTION handler_ = nullptr;
  LPSERVICE_MAIN_FUNCTIONA dispatchedProc_ = nullptr;
  SERVICE_STATUS statusAtDispatch_ = {};
  bool bStopSent_ = false;
  int nPolls_ = 0;
  char statusToken_ = 0;
};

}  // namespace agent_test
