// The system group of RFC 3418 (1.3.6.1.2.1.1): the agent's description,
// identity, up-time and services, the three writable administrative texts,
// and an empty sysORTable.
#pragma once

#include <chrono>

#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"

namespace Agentpp {

using namespace Snmp_pp;

class SysUpTimeLeaf;

class sysGroup : public MibGroup {
 public:
  // contact, name and location start empty when null.
  sysGroup(const char* descr, const Oidx& oid, int services, const char* contact = nullptr, const char* name = nullptr,
           const char* location = nullptr);

  // sysUpTime counts from the Mib's start.
  void init() override;

 private:
  SysUpTimeLeaf* up_time_;
};

// sysUpTime.0: hundredths of a second since the agent started.
class SysUpTimeLeaf : public MibLeaf {
 public:
  SysUpTimeLeaf();
  // Makes now the start.
  void restart();
  void get_request(Request* req, int ind) override;
  MibLeaf* clone() const override;

 private:
  SysUpTimeLeaf(const SysUpTimeLeaf& other) = default;

  std::chrono::steady_clock::time_point origin_;
};

}  // namespace Agentpp
