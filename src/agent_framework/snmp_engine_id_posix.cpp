#include <unistd.h>

#include <climits>
#include <cstring>

#include "agent_framework/snmp_engine_id.h"

namespace Agentpp {

std::string local_host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return std::string(name, ::strnlen(name, sizeof name - 1));
}

}  // namespace Agentpp
