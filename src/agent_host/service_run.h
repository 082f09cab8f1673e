// The run under the service control manager: the "-s" steps of main, the
// service entry and its control handler.
#pragma once

#include <string>

#include "platform/win_service.h"

// The status record of the "-s" run: created before the dispatcher starts,
// freed after it returned, null otherwise.
extern SERVICE_STATUS* g_pServiceStatus;
// Every status report goes through it; set by serviceMain.
extern SERVICE_STATUS_HANDLE g_hServiceStatus;

// "-s": creates the status record, hands the process to the dispatcher and
// returns the exit code once it returned.
int runServiceDispatcher();

// The status record as the "-s" run starts it, and its release.
void createServiceStatus();
void freeServiceStatus();

// The service entry, on a thread the dispatcher made; the arguments are not
// looked at. It makes the executable's directory the working directory, so
// the framework's saved data lives beside the program, not in the service
// manager's start folder.
void WINAPI serviceMain(DWORD dwArgc, LPSTR* lpszArgv);

// The same with strModuleDir in place of the executable's directory.
void runServiceIn(const std::string& strModuleDir);

// The exit codes of the stopped report: a run that ended without a stop
// request failed to start, which the manager is told as the service's own
// error 1; a stopped run reports none.
void setExitCodesOfRun(SERVICE_STATUS& status, bool bStopAsked);

// The control handler, on the dispatcher's thread.
void WINAPI serviceStrl(DWORD dwControl);
