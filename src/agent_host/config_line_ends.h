// The configuration file was once read in text mode: its line ends are what
// that mode gave on each platform.
#pragma once

#include <string>

// Windows turns each CR LF into LF; elsewhere the text stays as it is.
void toTextModeLineEnds(std::string& strText);
