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

// The length of `text` cut to at most `maxBytes`, moved back to the start of
// a UTF-8 sequence the cut would split. A UTF-8 sequence is at most four
// bytes long, so at most three continuation bytes are stepped over; text
// that is not UTF-8 is then cut where it stands.
inline std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; };
    constexpr std::size_t kMaxContinuationBytes = 3;
    std::size_t length = maxBytes;
    for (std::size_t back = 0; back < kMaxContinuationBytes && isContinuation(text[length]); ++back) {
        --length;
    }
    return isContinuation(text[length]) ? maxBytes : length;
}

// copyText, with a cut that never splits a UTF-8 character.
template <std::size_t N>
void copyWholeCharacters(char (&target)[N], std::string_view text) {
    copyText(target, text.substr(0, utf8CutLength(text, N - 1)));
}

}  // namespace hp::sysinfo

#endif
