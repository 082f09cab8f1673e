// Byte texts of the agent (UTF-8) as the UTF-16 texts of the wide Windows
// calls, so a path names the same file whatever the process's code page.
#pragma once

#include <string>

namespace platform {

// Invalid UTF-8 becomes U+FFFD.
std::wstring utf16Of(const std::string& utf8);

}  // namespace platform
