// The executable's service control manager: systemd at its usual places.
#include <cstdlib>

#include "platform/unix/systemd/systemd_scm.h"

namespace platform {
namespace {

#ifdef HOSTPROBE_TEST_HOOKS
// Test builds only: the environment may move systemd's places into a test's
// own folders. A shipped build never lets the environment choose what runs.
void overrideFromEnvironment(std::string& strPath, const char* pszVariable) {
  const char* pszValue = std::getenv(pszVariable);
  if (pszValue != nullptr && *pszValue != '\0') strPath = pszValue;
}
#endif

systemd::SystemdPaths productionPaths() {
  systemd::SystemdPaths paths;
#ifdef HOSTPROBE_TEST_HOOKS
  overrideFromEnvironment(paths.strUnitDir, "HOSTPROBE_TEST_UNIT_DIR");
  overrideFromEnvironment(paths.strSystemctl, "HOSTPROBE_TEST_SYSTEMCTL");
  overrideFromEnvironment(paths.strBootedDir, "HOSTPROBE_TEST_BOOTED_DIR");
#endif
  return paths;
}

}  // namespace

IScm& productionScm() {
  static systemd::SystemdScm scm(productionPaths());
  return scm;
}

}  // namespace platform
