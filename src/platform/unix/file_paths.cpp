#include "platform/file_paths.h"

#include <unistd.h>

namespace platform {

std::FILE* openForAppend(const std::string& strPath) { return std::fopen(strPath.c_str(), "a"); }

bool enterDirectory(const std::string& strDir) { return chdir(strDir.c_str()) == 0; }

}  // namespace platform
