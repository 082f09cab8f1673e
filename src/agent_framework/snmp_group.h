// The snmp group of RFC 3418 (1.3.6.1.2.1.11): the message counters the
// request list keeps in SnmpCounters, and snmpEnableAuthenTraps.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>

#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"

namespace Agentpp {

using namespace Snmp_pp;

// A read-only Counter32 scalar that answers the current value of a counter
// kept elsewhere (the counters are updated without the MIB's locks).
class CounterLeaf : public MibLeaf {
 public:
  using Reader = std::function<std::uint32_t()>;
  CounterLeaf(const Oidx& oid, const std::atomic<std::uint32_t>& counter);
  // A counter made of several sources, read afresh on every get.
  CounterLeaf(const Oidx& oid, Reader reader);
  void get_request(Request* req, int ind) override;
  MibLeaf* clone() const override;

 private:
  CounterLeaf(const CounterLeaf& other) = default;

  Reader reader_;
};

class snmpGroup : public MibGroup {
 public:
  // enabled(1) / disabled(2) of snmpEnableAuthenTraps.
  static constexpr int kAuthenTrapsEnabled = 1;
  static constexpr int kAuthenTrapsDisabled = 2;

  snmpGroup();
};

}  // namespace Agentpp
