#include "agent_framework/mpd_group.h"

#include "agent_framework/snmp_group.h"
#include "snmp/v3mp.h"

namespace Agentpp {

namespace {

const V3MpdCounters& live_counters() {
  static const V3MpdCounters kNoModel;
  v3MP* model = v3MP::instance();
  return model != nullptr ? model->get_mpd_counters() : kNoModel;
}

Oidx scalar(std::uint32_t number) { return Oidx::scalar_instance(kSnmpMpdStatsOid, number); }

}  // namespace

MPDGroup::MPDGroup() : MibGroup(Oidx(kSnmpMpdStatsOid)) {
  const V3MpdCounters& counters = live_counters();
  add(new CounterLeaf(scalar(1), counters.snmpUnknownSecurityModels));
  add(new CounterLeaf(scalar(2), counters.snmpInvalidMsgs));
  add(new CounterLeaf(scalar(3), counters.snmpUnknownPDUHandlers));
}

}  // namespace Agentpp
