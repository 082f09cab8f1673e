// Net-SNMP's command-line tools as the tests run them: an independent peer
// for our encoding and security.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Snmp_pp {
namespace net_snmp_test {

inline bool tool_installed(const char* tool) {
  const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// Runs command through the shell; what it printed on standard output and
// error together.
inline std::string run_and_capture(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
  ::pclose(pipe);
  return output;
}

}  // namespace net_snmp_test
}  // namespace Snmp_pp
