#include "agent_framework/snmp_counters.h"

namespace Agentpp {

SnmpCounters& SnmpCounters::instance() {
  static SnmpCounters counters;
  return counters;
}

}  // namespace Agentpp
