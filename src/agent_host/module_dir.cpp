#include "agent_host/module_dir.h"

#include <cstring>

#include "platform/path.h"
#include "platform/win_api.h"

namespace {

constexpr unsigned long MODULE_PATH_SIZE = 1024;

}  // namespace

std::string getModuleDir() {
  char szPath[MODULE_PATH_SIZE];
  std::memset(szPath, 0, sizeof szPath);
  GetModuleFileNameA(nullptr, szPath, MODULE_PATH_SIZE);
  return platform::cutAfterLastSeparator(szPath, platform::kPathSeparator);
}
