#include "agent_host/command_line.h"

#include <cstdio>
#include <cstring>

#include "agent_host/console_run.h"
#include "agent_host/service_control.h"
#include "agent_host/service_run.h"

namespace {

constexpr int EXIT_BAD_USAGE = 1;

int exitCodeOf(bool bSucceeded) { return bSucceeded ? 0 : 1; }

}  // namespace

void printUsage() {
  std::printf("Usage:\n");
  std::printf("  -r \t Register as system service. \n");
  std::printf("  -u \t Unregister system service. \n");
  std::printf("  -s \t Run as system service. \n");
}

int runCommandLine(int argc, char* argv[]) {
  if (argc <= 1) return runConsole();
  if (argc == 2) {
    if (std::strcmp(argv[1], "-r") == 0) return exitCodeOf(registerService());
    if (std::strcmp(argv[1], "-u") == 0) return exitCodeOf(unregisterService());
    if (std::strcmp(argv[1], "-s") == 0) return runServiceDispatcher();
  }
  printUsage();
  return EXIT_BAD_USAGE;
}
