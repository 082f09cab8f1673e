// Runs a program from an argument vector (never through a shell), with a time
// limit, capturing its standard output.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {
namespace systemd {

struct CommandResult {
  bool bFinished = false;  // ended by itself within the limit
  int nExitCode = -1;      // its exit code, when it exited
  std::string strOutput;   // its standard output
};

// argv[0] is the program's path. A program that outlives nLimit is killed.
// Standard input is /dev/null; standard error is the caller's.
CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds nLimit);

}  // namespace systemd
}  // namespace platform
