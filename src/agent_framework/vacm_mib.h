// The VACM tables as MIB objects (RFC 3415 §4, SNMP-VIEW-BASED-ACM-MIB under
// 1.3.6.1.6.3.16.1) and their persistence. The tables present the shared
// datastore read-only; they refresh themselves when it has changed.
#pragma once

#include <memory>
#include <string>

#include "agent_framework/mib_group.h"
#include "agent_framework/vacm_tables.h"

namespace Agentpp {

using namespace Snmp_pp;

class VacmGroup : public MibGroup {
 public:
  static constexpr const char* kPersistentName = "vacm";

  explicit VacmGroup(std::shared_ptr<Vacm::Tables> tables);

  // Contexts, and the other rows of storage type nonVolatile or stronger.
  std::string save_data() const override;
  // Adds each saved row whose index is not taken yet; rows already present
  // (those made at start-up) win. False when the text is not intact.
  bool load_data(const std::string& text) override;

 private:
  std::shared_ptr<Vacm::Tables> tables_;
};

}  // namespace Agentpp
