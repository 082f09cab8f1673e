// UTF-16 texts of the Windows API as the layer's byte texts.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_WIDE_TEXT_H
#define HOSTPROBE_SYSINFO_WINDOWS_WIDE_TEXT_H

#include <cstddef>
#include <string>

namespace hp::sysinfo::windows_host {

// UTF-8 of `chars` UTF-16 units, whatever the code page of the process, so the
// same name reads the same on every host; a broken surrogate becomes U+FFFD.
std::string utf8Of(const wchar_t* text, std::size_t chars);

}  // namespace hp::sysinfo::windows_host

#endif
