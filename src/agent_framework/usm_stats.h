// usmStats (RFC 3414 §5, 1.3.6.1.6.3.15.1.1): the USM's refusal counters.
#pragma once

#include "agent_framework/mib_group.h"

namespace Agentpp {

class UsmStats : public MibGroup {
 public:
  // Reads the counters of the model that exists now; all zero without one.
  UsmStats();
};

}  // namespace Agentpp
