// The file-system calls that take a path of the program's own (UTF-8) texts:
// Windows takes them through its wide calls, so any folder name works.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// fopen(path, "a"); null when the file cannot be opened.
std::FILE* openForAppend(const std::string& strPath);

// Makes strDir the process's working directory; false when it cannot.
bool enterDirectory(const std::string& strDir);

}  // namespace platform
