// snmpMPDStats (RFC 3412 §5, 1.3.6.1.6.3.11.2.1): the counters of the
// SNMPv3 message processing model.
#pragma once

#include "agent_framework/mib_group.h"

namespace Agentpp {

class MPDGroup : public MibGroup {
 public:
  // Reads the counters of the model that exists now; all zero without one.
  MPDGroup();
};

}  // namespace Agentpp
