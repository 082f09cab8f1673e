// The service unit that stands for a registered service, and the service
// states that systemd's unit states map to.
#pragma once

#include <optional>
#include <string>

#include "platform/win_service.h"

namespace platform {
namespace systemd {

// The ExecStart= value for a Windows-style command line: the program path in
// double quotes, then the arguments. Empty when systemd cannot express it
// (no quoted absolute path; a quote, apostrophe, backslash or control
// character in the path; an argument other than plain option characters).
std::optional<std::string> execStartOf(const std::string& strCommandLine);

// The WorkingDirectory= value for the same command line: the program's
// directory, so the service keeps its saved data beside the program. Empty
// when execStartOf is.
std::optional<std::string> workingDirectoryOf(const std::string& strCommandLine);

// Unit text for a main process that reports readiness itself, started at boot.
std::string unitText(const std::string& strExecStart, const std::string& strWorkingDirectory);

// unitText with its description line set to strDescription; empty when the
// description holds a character a unit line cannot carry.
std::optional<std::string> withDescription(const std::string& strUnit,
                                           const std::string& strDescription);

// The service state for a unit's ActiveState; 0 for one that has none.
DWORD serviceStateOf(const std::string& strActiveState);

// The text of a notify datagram for a reported status; empty for a state
// that has none.
std::string notifyTextOf(const SERVICE_STATUS& status);

}  // namespace systemd
}  // namespace platform
