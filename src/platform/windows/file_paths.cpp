/*
 * Opens a file for appending and makes a directory current, each from a UTF-8 path through the
 * wide calls; a path that does not convert to UTF-16 gives nullptr or false without any system
 * call.
 */
#include "platform/file_paths.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {

std::FILE* openForAppend(const std::string& strPath) {
  const std::wstring wide = utf16Of(strPath);
  return wide.empty() ? nullptr : _wfopen(wide.c_str(), L"a");
}

bool enterDirectory(const std::string& strDir) {
  const std::wstring wide = utf16Of(strDir);
  return !wide.empty() && SetCurrentDirectoryW(wide.c_str()) != 0;
}

}  // namespace platform
