#include <winsock2.h>

#include <cstring>

#include "agent_framework/snmp_engine_id.h"

namespace Agentpp {

// gethostname is a Winsock call: it holds its own reference on the socket
// library, so it works before and after the agent's socket_startup.
std::string local_host_name() {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::string();
  char name[256] = {};
  const bool known = ::gethostname(name, sizeof name - 1) == 0;
  ::WSACleanup();
  if (!known) return std::string();
  return std::string(name, ::strnlen(name, sizeof name - 1));
}

}  // namespace Agentpp
