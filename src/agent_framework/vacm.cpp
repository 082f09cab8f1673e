#include "agent_framework/vacm.h"

#include "agent_framework/framework_log.h"
#include "agent_framework/mib.h"
#include "agent_framework/snmp_counters.h"
#include "agent_framework/snmp_group.h"
#include "agent_framework/vacm_mib.h"
#include "agent_framework/vacm_tables.h"

namespace Agentpp {

namespace {

// RFC 3413 SNMP-TARGET-MIB snmpUnavailableContexts and snmpUnknownContexts.
constexpr const char* kUnavailableContextsOid = "1.3.6.1.6.3.12.1.4.0";
constexpr const char* kUnknownContextsOid = "1.3.6.1.6.3.12.1.5.0";

// Start-up ignores the results; the log tells the operator which kind of
// row a configuration lost, never its names (a security name may be the
// community).
bool report_refusal(bool added, const char* text) {
  if (!added) log_framework(WARNING_LOG | 2, text);
  return added;
}

}  // namespace

Vacm::Vacm(Mib& mib) : tables_(std::make_shared<Tables>()) {
  SnmpCounters& counters = SnmpCounters::instance();
  mib.add(new VacmGroup(tables_));
  mib.add(new CounterLeaf(Oidx(kUnavailableContextsOid), counters.unavailableContexts));
  mib.add(new CounterLeaf(Oidx(kUnknownContextsOid), counters.unknownContexts));
}

Vacm::~Vacm() = default;

bool Vacm::addNewContext(const OctetStr& context_name) {
  return report_refusal(tables_->add_context(context_name), "VACM context not added");
}

bool Vacm::addNewGroup(int security_model, const OctetStr& security_name, const OctetStr& group_name,
                       int storage_type) {
  return report_refusal(tables_->add_group(VacmGroupRow{security_model, security_name, group_name, storage_type}),
                        "VACM security-to-group entry not added");
}

bool Vacm::addNewAccessEntry(const OctetStr& group_name, const OctetStr& context_prefix, int security_model,
                             int security_level, int context_match, const OctetStr& read_view,
                             const OctetStr& write_view, const OctetStr& notify_view, int storage_type) {
  return report_refusal(
      tables_->add_access(VacmAccessRow{group_name, context_prefix, security_model, security_level, context_match,
                                        read_view, write_view, notify_view, storage_type}),
      "VACM access entry not added");
}

bool Vacm::addNewView(const OctetStr& view_name, const Oidx& subtree, const OctetStr& mask, int view_type,
                      int storage_type) {
  return report_refusal(tables_->add_view(VacmViewRow{view_name, subtree, mask, view_type, storage_type}),
                        "VACM view tree family not added");
}

VacmResult Vacm::getViewName(int security_model, const OctetStr& security_name, int security_level,
                             VacmViewType view_type, const OctetStr& context_name, OctetStr& view_name) const {
  return tables_->getViewName(security_model, security_name, security_level, view_type, context_name, view_name);
}

VacmResult Vacm::isInMibView(const OctetStr& view_name, const Oid& oid) const {
  return tables_->isInMibView(view_name, oid);
}

}  // namespace Agentpp
