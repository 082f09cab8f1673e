/*
 * Converts between UTF-16 and UTF-8 with the Win32 code-page calls, each in two passes: one with
 * no buffer to measure the result, one to fill a buffer of exactly that size. Null, empty or
 * oversize input gives the empty text.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <climits>

namespace platform {

std::string utf8Of(const wchar_t* text, std::size_t chars) {
  // INT_MAX / 4 bounds the input so the output, at most three octets per UTF-16 unit, still fits
  // in an int.
  if (text == nullptr || chars == 0 || chars > static_cast<std::size_t>(INT_MAX / 4)) return {};
  const int units = static_cast<int>(chars);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::wstring utf16Of(const std::string& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int bytes = static_cast<int>(text.size());
  // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the measuring pass, so the result is empty
  // rather than a text with replacement characters.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
  if (units <= 0) return {};
  std::wstring utf16(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, utf16.data(), units);
  return utf16;
}

}  // namespace platform
