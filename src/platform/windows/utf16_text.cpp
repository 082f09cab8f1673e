/*
 * Converts UTF-8 to UTF-16 in two MultiByteToWideChar passes, the first measuring and the second
 * filling. Without MB_ERR_INVALID_CHARS, bad input is replaced rather than rejected, and empty or
 * over-INT_MAX input gives the empty text.
 */
#include "platform/windows/utf16_text.h"

#include <windows.h>

#include <climits>

namespace platform {

std::wstring utf16Of(const std::string& utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::wstring();
  const int bytes = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, &wide[0], units);
  return wide;
}

}  // namespace platform
