#include "agent_framework/v3_snmp_engine.h"

#include "snmp/message.h"
#include "snmp/v3mp.h"

namespace Agentpp {

namespace {

constexpr const char* kSnmpEngineOid = "1.3.6.1.6.3.10.2.1";

Oidx scalar(std::uint32_t number) { return Oidx::scalar_instance(kSnmpEngineOid, number); }

std::int32_t engine_time_now() {
  const v3MP* model = v3MP::instance();
  return model != nullptr ? model->get_engine_time() : 0;
}

}  // namespace

V3SnmpEngine::V3SnmpEngine() : MibGroup(Oidx(kSnmpEngineOid)) {
  const v3MP* model = v3MP::instance();
  const OctetStr engine_id = model != nullptr ? model->get_local_engine_id() : OctetStr();
  const auto boots = static_cast<std::int32_t>(model != nullptr ? model->get_engine_boots() : 0);
  add(new MibLeaf(scalar(1), mib_read_only, new OctetStr(engine_id), value_mode_initial));
  add(new MibLeaf(scalar(2), mib_read_only, new SnmpInt32(boots), value_mode_initial));
  add(new SnmpEngineTimeLeaf(scalar(3)));
  add(new MibLeaf(scalar(4), mib_read_only, new SnmpInt32(static_cast<std::int32_t>(kAgentMaxMessageSize)),
                  value_mode_initial));
}

SnmpEngineTimeLeaf::SnmpEngineTimeLeaf(const Oidx& oid)
    : MibLeaf(oid, mib_read_only, new SnmpInt32(engine_time_now()), value_mode_initial) {}

void SnmpEngineTimeLeaf::get_request(Request* req, int ind) {
  replace_value(new SnmpInt32(engine_time_now()));
  MibLeaf::get_request(req, ind);
}

MibLeaf* SnmpEngineTimeLeaf::clone() const { return new SnmpEngineTimeLeaf(*this); }

}  // namespace Agentpp
