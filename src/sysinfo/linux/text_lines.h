// Small helpers over text lines shared by the /proc and /etc parsers.
#ifndef HOSTPROBE_SYSINFO_LINUX_TEXT_LINES_H
#define HOSTPROBE_SYSINFO_LINUX_TEXT_LINES_H

#include <string_view>

namespace hp::sysinfo::linux_host {

// Takes the next line (without its '\n') off the front of `text`; false at the end.
bool nextLine(std::string_view& text, std::string_view& line);

// Without leading and trailing blanks and tabs.
std::string_view trimBlanks(std::string_view text);

}  // namespace hp::sysinfo::linux_host

#endif
