#include "agent_framework/snmp_group.h"

#include <utility>

#include "agent_framework/snmp_counters.h"
#include "snmp/v3mp.h"

namespace Agentpp {

namespace {

constexpr const char* kSnmpGroupOid = "1.3.6.1.2.1.11";

Oidx scalar(std::uint32_t column) { return Oidx::scalar_instance(kSnmpGroupOid, column); }

// SNMPv3 messages that did not decode are counted by the message processing model.
std::uint32_t v3ParseErrors() {
  const v3MP* model = v3MP::instance();
  return model ? model->get_mpd_counters().snmpInASNParseErrs.load(std::memory_order_relaxed) : 0;
}

}  // namespace

CounterLeaf::CounterLeaf(const Oidx& oid, const std::atomic<std::uint32_t>& counter)
    : CounterLeaf(oid, [&counter] { return counter.load(std::memory_order_relaxed); }) {}

CounterLeaf::CounterLeaf(const Oidx& oid, Reader reader)
    : MibLeaf(oid, mib_read_only, new Counter32(reader())), reader_(std::move(reader)) {}

void CounterLeaf::get_request(Request* req, int ind) {
  replace_value(new Counter32(reader_()));
  MibLeaf::get_request(req, ind);
}

MibLeaf* CounterLeaf::clone() const { return new CounterLeaf(*this); }

snmpGroup::snmpGroup() : MibGroup(Oidx(kSnmpGroupOid), "snmp") {
  SnmpCounters& counters = SnmpCounters::instance();
  add(new CounterLeaf(scalar(1), counters.inPkts));
  add(new CounterLeaf(scalar(3), counters.inBadVersions));
  add(new CounterLeaf(scalar(4), counters.inBadCommunityNames));
  add(new CounterLeaf(scalar(5), counters.inBadCommunityUses));
  add(new CounterLeaf(scalar(6), [&counters] { return counters.inASNParseErrs + v3ParseErrors(); }));
  add(new IntegerRangeLeaf(scalar(30), mib_read_write, new SnmpInt32(kAuthenTrapsDisabled), kAuthenTrapsEnabled,
                           kAuthenTrapsDisabled));
  add(new CounterLeaf(scalar(31), counters.silentDrops));
  add(new CounterLeaf(scalar(32), counters.proxyDrops));
}

}  // namespace Agentpp
