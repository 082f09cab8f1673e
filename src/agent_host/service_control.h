// Registration and removal of the agent as the system service.
#pragma once

#include <string>

#include "platform/sleeper.h"

// The service's name, also its display name.
extern const char* const g_pszServiceName;

// The quoted program path in strModuleDir followed by " -s".
std::string serviceCommandLine(const std::string& strModuleDir);

// "-r": creates the service for the executable's directory and sets its
// description; true when both succeeded.
bool registerService();
bool registerServiceIn(const std::string& strModuleDir);

// "-u": stops the service when it runs, waiting up to about 15 seconds, then
// deletes it; true when it was deleted.
bool unregisterService();
bool unregisterServiceWith(platform::Sleeper& sleeper);
