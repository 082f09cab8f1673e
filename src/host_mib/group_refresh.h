// The throttled refresh a group runs for its scalars.
#pragma once

#include "agent_framework/thread_manager.h"
#include "host_mib/refresh_throttle.h"

namespace zph_net {

// Runs query under the group's lock when the throttle passes. The lock is
// held through the query, so readers that arrive meanwhile wait and then find
// the interval not yet passed: concurrent reads cost one query.
template <class Query>
void refreshThrottled(Agentpp::ThreadManager& group, CRefreshThrottle& throttle, Query query) {
  Agentpp::ThreadSynchronize sync(group);
  if (!throttle.pass()) return;
  query();
}

}  // namespace zph_net
