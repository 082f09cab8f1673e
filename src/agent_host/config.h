// The reader of the agent's XML configuration file.
#pragma once

#include <set>
#include <string>

// Reads the file at strPath into the caller's settings in a fixed order (port;
// log file; error, warning, event, info, debug and user filters; community;
// admin authentication and privacy pass phrases; white list), each stored as
// soon as it is read. White-list names are cut or padded with NUL characters
// to 15 characters. Returns false, silently, when the file does not open, and
// false with a "loadXmlConfig(): " line on standard output when the reading
// stops at a missing or malformed entry; what was read before stays stored.
// A file that is not a regular file, holds more than 1 MiB or nests its
// elements deeper than 64 is refused the same way before anything is read.
bool loadXmlConfig(std::string strPath, int& nPort, std::string& strLogFile, int& nErrorFilter,
                   int& nWarningFilter, int& nEventFilter, int& nInfoFilter, int& nDebugFilter,
                   int& nUserFilter, std::string& strCommunity, std::string& strAdminAuth,
                   std::string& strAdminPriv, std::set<std::string>& procWhiteList);
