#include "platform/module_path.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {

// The wide call: a folder name outside the ANSI code page survives it.
std::string executablePath() {
  const std::wstring path = readWholePath<wchar_t>([](wchar_t* buffer, std::size_t size) -> std::size_t {
    return GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(size));
  });
  return utf8Of(path.data(), path.size());
}

}  // namespace platform
