// The command line of another process, read from its process environment block.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_PROCESS_COMMAND_LINE_H
#define HOSTPROBE_SYSINFO_WINDOWS_PROCESS_COMMAND_LINE_H

#include "sysinfo/windows/windows_handle.h"

#include <string>

namespace hp::sysinfo::windows_host {

// The UTF-8 command line of process `pid`. 0, or the status of the first step
// that failed (a process that cannot be opened answers its access error).
int readProcessCommandLine(sigar_t* sigar, sigar_pid_t pid, std::string& commandLine);

}  // namespace hp::sysinfo::windows_host

#endif
