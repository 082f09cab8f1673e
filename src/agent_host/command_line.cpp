#include "agent_host/command_line.h"

#include <cstdio>

#include "agent_host/console_run.h"

namespace {

constexpr int EXIT_BAD_USAGE = 1;

}  // namespace

void printUsage() {
  std::printf("Usage:\n");
  std::printf("  -r \t Register as system service. \n");
  std::printf("  -u \t Unregister system service. \n");
  std::printf("  -s \t Run as system service. \n");
}

// The service options ("-r", "-u", "-s") are not offered yet: like any other
// argument they get the usage text.
int runCommandLine(int argc, char* /*argv*/[]) {
  if (argc <= 1) return runConsole();
  printUsage();
  return EXIT_BAD_USAGE;
}
