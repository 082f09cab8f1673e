// The agent host's own log entries: module "zph", class USER.
#pragma once

constexpr unsigned char LOG_LEVEL_FAILURE = 1;
// Start, stop and the listen port.
constexpr unsigned char LOG_LEVEL_LIFECYCLE = 5;
// The configuration dump.
constexpr unsigned char LOG_LEVEL_CONFIGURATION = 9;

void logUserEntry(unsigned char nLevel, const char* pszText);
// The text followed by the number, as "<text>: (<number>)".
void logUserEntry(unsigned char nLevel, const char* pszText, long nNumber);
