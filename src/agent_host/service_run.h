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
// looked at.
void WINAPI serviceMain(DWORD dwArgc, LPSTR* lpszArgv);

// The same with strModuleDir in place of the executable's directory.
void runServiceIn(const std::string& strModuleDir);

// The control handler, on the dispatcher's thread.
void WINAPI serviceStrl(DWORD dwControl);
