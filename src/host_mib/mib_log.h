// Log entries of the host MIB: module "zph", class USER, a text and a number.
#pragma once

namespace zph_net {

// Levels within the USER class.
constexpr unsigned char LOG_LEVEL_FAILURE = 1;           // a failed query, an invalid value
constexpr unsigned char LOG_LEVEL_SKIPPED_FILE_SYS = 3;  // a file system left out of its table
constexpr unsigned char LOG_LEVEL_PROCESS_DETAIL = 7;    // a process left out or lacking a detail

// Writes "<text>: (<number>)" after the logger's head when the USER filter
// admits the level. A failed query passes its name with "()", e.g.
// logUser(LOG_LEVEL_FAILURE, "sigar_cpu_get()", nStatus).
void logUser(unsigned char nLevel, const char* pszText, long nNumber);

// True for a host query's success status; a failure is logged with the
// query's name ("sigar_file_system_ping()") at the given level.
bool queryOk(int nStatus, const char* pszQuery, unsigned char nLevel = LOG_LEVEL_FAILURE);

}  // namespace zph_net
