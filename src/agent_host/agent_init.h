// Agent start-up: settings, log, host-information handle, UDP transport, Mib,
// request list, groups and SNMPv3 security. Never undoes a step on failure:
// the caller always runs shutdownAgent afterwards.
#pragma once

#include <string>

// Starts the agent from the executable's directory. False on a second
// start-up, a failed host-information handle or a failed UDP port.
bool initAgent();

// The same, with strDir (ending in its separator) in place of the executable's
// directory as the base of the configuration and log paths.
bool initAgentIn(const std::string& strDir);
