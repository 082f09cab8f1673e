#include "platform/scm.h"

#include <atomic>

namespace platform {
namespace {

// Stands in until a backend is installed: as a host whose service manager
// cannot be reached.
class NoScm : public IScm {
 public:
  SC_HANDLE openManager(LPCSTR, LPCSTR, DWORD) override { return nullptr; }
  SC_HANDLE openService(SC_HANDLE, LPCSTR, DWORD) override { return nullptr; }
  SC_HANDLE createService(SC_HANDLE, const ServiceCreation&) override { return nullptr; }
  BOOL changeConfig2(SC_HANDLE, DWORD, void*) override { return 0; }
  BOOL queryStatus(SC_HANDLE, LPSERVICE_STATUS) override { return 0; }
  BOOL control(SC_HANDLE, DWORD, LPSERVICE_STATUS) override { return 0; }
  BOOL deleteService(SC_HANDLE) override { return 0; }
  BOOL closeHandle(SC_HANDLE) override { return 0; }
  BOOL startDispatcher(const SERVICE_TABLE_ENTRYA*) override { return 0; }
  SERVICE_STATUS_HANDLE registerHandler(LPCSTR, LPHANDLER_FUNCTION) override { return nullptr; }
  BOOL setStatus(SERVICE_STATUS_HANDLE, LPSERVICE_STATUS) override { return 0; }
};

NoScm noScm;
std::atomic<IScm*> installed{&noScm};

}  // namespace

void installScm(IScm* backend) { installed.store(backend ? backend : &noScm); }

IScm& installedScm() { return *installed.load(); }

}  // namespace platform
