// The agent run shared by the console and the service, and the console's
// signal handling.
#pragma once

#include <string>

// Prints the stop notice and sets g_bStop. Installed for SIGTERM, SIGINT and
// SIGBREAK; async-signal-safe, as it may interrupt any thread.
void handleSigno(int nSigno);

// initAgentIn(strDir), runAgent(10) while g_bStop is clear, then shutdownAgent
// in any case.
void runAgentUntilStopped(const std::string& strDir);

// 0 when g_bStop is set (a stop was asked for), 1 otherwise.
int exitCodeOfRun();

// The run in the foreground: installs handleSigno, runs the agent from the
// executable's directory until a signal stops it and returns the exit code.
int runConsole();

// The same with strDir in place of the executable's directory.
int runConsoleIn(const std::string& strDir);
