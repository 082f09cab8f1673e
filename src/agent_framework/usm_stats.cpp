#include "agent_framework/usm_stats.h"

#include "agent_framework/snmp_group.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"

namespace Agentpp {

namespace {

const UsmStatsCounters& live_counters() {
  static const UsmStatsCounters kNoModel;
  v3MP* model = v3MP::instance();
  return model != nullptr ? model->get_usm()->stats() : kNoModel;
}

Oidx scalar(std::uint32_t number) { return Oidx::scalar_instance(kUsmStatsOid, number); }

}  // namespace

UsmStats::UsmStats() : MibGroup(Oidx(kUsmStatsOid)) {
  const UsmStatsCounters& counters = live_counters();
  add(new CounterLeaf(scalar(1), counters.unsupportedSecLevels));
  add(new CounterLeaf(scalar(2), counters.notInTimeWindows));
  add(new CounterLeaf(scalar(3), counters.unknownUserNames));
  add(new CounterLeaf(scalar(4), counters.unknownEngineIDs));
  add(new CounterLeaf(scalar(5), counters.wrongDigests));
  add(new CounterLeaf(scalar(6), counters.decryptionErrors));
}

}  // namespace Agentpp
