#include "agent_host/module_dir.h"

#include "platform/module_path.h"
#include "platform/path.h"

std::string getModuleDir() {
  return platform::cutAfterLastSeparator(platform::executablePath().c_str(), platform::kPathSeparator);
}
