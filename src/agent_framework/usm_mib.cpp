#include "agent_framework/usm_mib.h"

#include "agent_framework/mib_leaf.h"

namespace Agentpp {

namespace {

constexpr const char* kUsmMibOid = "1.3.6.1.6.3.15";
constexpr const char* kUsmUserSpinLockOid = "1.3.6.1.6.3.15.1.2.1.0";

}  // namespace

usm_mib::usm_mib(UsmUserTable* table) : MibGroup(Oidx(kUsmMibOid), kPersistentName) {
  add(new MibLeaf(Oidx(kUsmUserSpinLockOid), mib_read_only, new SnmpInt32(0), value_mode_initial));
  add(table);
}

}  // namespace Agentpp
