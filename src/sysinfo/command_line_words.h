// Splitting of a Windows command line into its arguments.
#ifndef HOSTPROBE_SYSINFO_COMMAND_LINE_WORDS_H
#define HOSTPROBE_SYSINFO_COMMAND_LINE_WORDS_H

#include <string>
#include <string_view>
#include <vector>

namespace hp::sysinfo {

// The arguments as the Microsoft C runtime hands them to main: blanks and tabs
// separate arguments outside double quotes. The program name (the first word)
// only toggles quoting on each quote; in later words 2n backslashes before a
// quote give n backslashes and the quote toggles quoting, 2n+1 give n and a
// literal quote, other backslashes are literal, and two quotes inside a quoted
// part give one literal quote. An unclosed quote runs to the end. An empty text
// gives no argument; a text that starts with a blank gives an empty program
// name. Works on bytes, so UTF-8 passes unchanged.
std::vector<std::string> splitCommandLineWords(std::string_view commandLine);

}  // namespace hp::sysinfo

#endif
