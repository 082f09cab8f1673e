/*
 * Converts UTF-16 to UTF-8 in two passes: WideCharToMultiByte first measures the output, then
 * writes into a string of that size.
 */
#include "sysinfo/windows/wide_text.h"

#include <windows.h>

#include <climits>

namespace hp::sysinfo::windows_host {

std::string utf8Of(const wchar_t* text, std::size_t chars) {
    // Null, empty or oversized input gives an empty string; the cap keeps the unit count within
    // int.
    if (text == nullptr || chars == 0 || chars > static_cast<std::size_t>(INT_MAX / 4)) {
        return {};
    }
    const int units = static_cast<int>(chars);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    // A size of 0 means the conversion failed.
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace hp::sysinfo::windows_host
