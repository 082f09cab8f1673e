// View-based access control (RFC 3415): contexts, security-to-group mapping,
// access entries and view tree families, and the access decision over them.
#pragma once

#include <memory>

#include "snmp/smi.h"

namespace Agentpp {

using namespace Snmp_pp;

class Mib;
class Oidx;

// Results of the access decision (RFC 3415 §3.2 isAccessAllowed).
enum VacmResult {
  VACM_accessAllowed = 0,
  VACM_notInView = 1,
  VACM_noSuchView = 2,
  VACM_noSuchContext = 3,
  VACM_noGroupName = 4,
  VACM_noAccessEntry = 5,
  VACM_otherError = 6,
};

// Which view of an access entry a request uses.
enum VacmViewType { mibView_read = 1, mibView_write = 2, mibView_notify = 3 };

// Security models and levels (RFC 3411).
constexpr int SNMP_SECURITY_MODEL_V1 = 1;
constexpr int SNMP_SECURITY_MODEL_V2 = 2;
constexpr int SNMP_SECURITY_MODEL_USM = 3;
constexpr int SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV = 1;
constexpr int SNMP_SECURITY_LEVEL_AUTH_NOPRIV = 2;
constexpr int SNMP_SECURITY_LEVEL_AUTH_PRIV = 3;

// Context match of an access entry, view family type, storage types (RFC 2579).
constexpr int match_exact = 1;
constexpr int match_prefix = 2;
constexpr int view_included = 1;
constexpr int view_excluded = 2;
constexpr int storageType_other = 1;
constexpr int storageType_volatile = 2;
constexpr int storageType_nonVolatile = 3;
constexpr int storageType_permanent = 4;
constexpr int storageType_readOnly = 5;

class Vacm {
 public:
  // Builds the VACM tables and the two context counters and adds them to mib,
  // which owns them from then on.
  explicit Vacm(Mib& mib);
  // Leaves the MIB objects alone: the Mib that owns them may already be gone.
  ~Vacm();
  Vacm(const Vacm&) = delete;
  Vacm& operator=(const Vacm&) = delete;

  bool addNewContext(const OctetStr& context_name);
  bool addNewGroup(int security_model, const OctetStr& security_name, const OctetStr& group_name,
                   int storage_type);
  bool addNewAccessEntry(const OctetStr& group_name, const OctetStr& context_prefix, int security_model,
                         int security_level, int context_match, const OctetStr& read_view,
                         const OctetStr& write_view, const OctetStr& notify_view, int storage_type);
  // An empty mask means every sub-identifier counts.
  bool addNewView(const OctetStr& view_name, const Oidx& subtree, const OctetStr& mask, int view_type,
                  int storage_type);

  // Steps up to the choice of view: context, group, access entry, view name.
  // On VACM_accessAllowed view_name holds the view the request uses.
  VacmResult getViewName(int security_model, const OctetStr& security_name, int security_level,
                         VacmViewType view_type, const OctetStr& context_name, OctetStr& view_name) const;
  // Whether oid lies in the named view: VACM_accessAllowed, VACM_notInView or VACM_noSuchView.
  VacmResult isInMibView(const OctetStr& view_name, const Oid& oid) const;

  // The datastore the decision reads (vacm_tables.h).
  class Tables;

 private:
  // Shared with the MIB objects that present the tables, which the Mib owns,
  // so that the Vacm and the Mib may go in either order.
  std::shared_ptr<Tables> tables_;
};

}  // namespace Agentpp
