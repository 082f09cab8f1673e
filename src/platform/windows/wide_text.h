// UTF-16 texts of the Windows API as the program's UTF-8 texts and back.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// UTF-8 of `chars` UTF-16 units, whatever the code page of the process, so the
// same name reads the same on every host; a broken surrogate becomes U+FFFD.
std::string utf8Of(const wchar_t* text, std::size_t chars);

// UTF-16 of a UTF-8 text, for the wide calls that take paths; empty when the
// text is not valid UTF-8, so a broken path names nothing rather than a
// wrong file.
std::wstring utf16Of(const std::string& text);

}  // namespace platform
