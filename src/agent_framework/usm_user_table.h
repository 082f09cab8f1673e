// usmUserTable (RFC 3414 §5, 1.3.6.1.6.3.15.1.2.2.1): the users of the USM
// of the message processing model, as read-only rows. Users come only from
// addNewRow; their keys stay inside the USM and never show in a cell.
#pragma once

#include "agent_framework/mib_table.h"
#include "snmp/smi.h"

namespace Snmp_pp {
class USM;
}

namespace Agentpp {

using namespace Snmp_pp;

class UsmUserTable : public MibTable {
 public:
  static constexpr const char* kEntryOid = "1.3.6.1.6.3.15.1.2.2.1";

  // Bound to the USM of the model that exists now; without one, every user
  // is refused.
  UsmUserTable();

  // Adds the user name (also its security name) to the USM, which turns the
  // pass phrases into keys localized to engine_id, and adds its row. The
  // pass phrases are never kept, whatever the last argument asks. Returns
  // the row, or null (with a WARNING and an ERROR entry) when the USM
  // refused the user.
  MibTableRow* addNewRow(const OctetStr& name, int auth_proto, int priv_proto, const OctetStr& auth_pass,
                         const OctetStr& priv_pass, const OctetStr& engine_id, bool);

  // The row index: usmUserEngineID, usmUserName, each led by its length.
  static Oidx index_of(const OctetStr& engine_id, const OctetStr& user_name);

 private:
  USM* usm_;
};

}  // namespace Agentpp
