// usmMIB (RFC 3414 §5, 1.3.6.1.6.3.15): usmUserSpinLock and the user table.
// One of the persistent groups; its users are volatile and its objects
// read-only, so nothing of it is ever saved, least of all a key.
#pragma once

#include "agent_framework/mib_group.h"
#include "agent_framework/usm_user_table.h"

namespace Agentpp {

class usm_mib : public MibGroup {
 public:
  static constexpr const char* kPersistentName = "usm";

  // Takes the table, which the Mib owns once the group is registered.
  explicit usm_mib(UsmUserTable* table);
};

}  // namespace Agentpp
