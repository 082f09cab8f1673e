// Bounded copies into the records' fixed NUL-terminated text arrays.
#ifndef HOSTPROBE_SYSINFO_FIXED_TEXT_H
#define HOSTPROBE_SYSINFO_FIXED_TEXT_H

#include <cstddef>
#include <cstring>
#include <string_view>

namespace hp::sysinfo {

// Copies at most N-1 bytes of `text` and terminates; bytes are taken as they are.
template <std::size_t N>
void copyText(char (&target)[N], std::string_view text) {
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

}  // namespace hp::sysinfo

#endif
