#include <cstdio>

#include "agent_host/command_line.h"
#include "platform/scm.h"

int main(int argc, char* argv[]) {
  // Unbuffered, so a signal notice written straight to the descriptor keeps
  // its place among the printf output, and nothing is lost to a second signal.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  platform::installScm(&platform::productionScm());
  return runCommandLine(argc, argv);
}
