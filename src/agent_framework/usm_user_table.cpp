#include "agent_framework/usm_user_table.h"

#include "agent_framework/framework_log.h"
#include "agent_framework/vacm.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"

namespace Agentpp {

namespace {

// Columns (RFC 3414 §5); 1 and 2 are the index and not accessible.
enum Column : std::uint32_t {
  kSecurityName = 3,
  kCloneFrom,
  kAuthProtocol,
  kAuthKeyChange,
  kOwnAuthKeyChange,
  kPrivProtocol,
  kPrivKeyChange,
  kOwnPrivKeyChange,
  kPublic,
  kStorageType,
  kStatus,
};
constexpr std::uint32_t kFirstColumn = kSecurityName;

constexpr int kRowStatusActive = 1;
constexpr const char* kAuthProtocolBase = "1.3.6.1.6.3.10.1.1";
constexpr const char* kPrivProtocolBase = "1.3.6.1.6.3.10.1.2";
// RFC 3414: usmUserCloneFrom reads as zeroDotZero.
constexpr const char* kZeroDotZero = "0.0";

const index_info kIndex[] = {
    {sNMP_SYNTAX_OCTETS, false, 0, 32},  // usmUserEngineID
    {sNMP_SYNTAX_OCTETS, false, 1, 32},  // usmUserName
};

USM* live_usm() {
  v3MP* model = v3MP::instance();
  return model != nullptr ? model->get_usm() : nullptr;
}

Oidx protocol_oid(const char* base, int protocol) {
  Oidx oid(base);
  oid += static_cast<std::uint32_t>(protocol);
  return oid;
}

void append_octets(Oidx& index, const OctetStr& octets) {
  index += static_cast<std::uint32_t>(octets.len());
  for (std::size_t i = 0; i < octets.len(); ++i) index += octets[i];
}

// Every cell starts as its column's value; addNewRow sets the user's own.
MibLeaf* column(std::uint32_t number, SnmpSyntax* prototype) {
  return new MibLeaf(Oidx::from_subid(number), mib_read_only, prototype, value_mode_initial);
}

MibLeaf* cell(MibTableRow& row, Column number) { return row.get_nth(static_cast<int>(number - kFirstColumn)); }

void fill_row(MibTableRow& row, const OctetStr& name, int auth_proto, int priv_proto) {
  cell(row, kSecurityName)->replace_value(new OctetStr(name));
  cell(row, kAuthProtocol)->replace_value(new Oid(protocol_oid(kAuthProtocolBase, auth_proto)));
  cell(row, kPrivProtocol)->replace_value(new Oid(protocol_oid(kPrivProtocolBase, priv_proto)));
}

void log_refusal(const OctetStr& name, const char* reason) {
  log_framework(WARNING_LOG | 1, "UsmUserTable: USM refused the user: ", reason);
  log_framework(ERROR_LOG | 1, "UsmUserTable: user cannot be added and does not exist: ", name.get_printable());
}

}  // namespace

UsmUserTable::UsmUserTable() : MibTable(Oidx(kEntryOid), kIndex, 2), usm_(live_usm()) {
  add_col(column(kSecurityName, new OctetStr()));
  add_col(column(kCloneFrom, new Oid(kZeroDotZero)));
  add_col(column(kAuthProtocol, new Oid()));
  add_col(column(kAuthKeyChange, new OctetStr()));
  add_col(column(kOwnAuthKeyChange, new OctetStr()));
  add_col(column(kPrivProtocol, new Oid()));
  add_col(column(kPrivKeyChange, new OctetStr()));
  add_col(column(kOwnPrivKeyChange, new OctetStr()));
  add_col(column(kPublic, new OctetStr()));
  add_col(column(kStorageType, new SnmpInt32(storageType_volatile)));
  add_col(column(kStatus, new SnmpInt32(kRowStatusActive)));
}

MibTableRow* UsmUserTable::addNewRow(const OctetStr& name, int auth_proto, int priv_proto, const OctetStr& auth_pass,
                                     const OctetStr& priv_pass, const OctetStr& engine_id, bool) {
  if (usm_ == nullptr) {
    log_refusal(name, "no SNMPv3 model exists");
    return nullptr;
  }
  const UsmAddStatus status = usm_->add_user(name, name, auth_proto, priv_proto, auth_pass, priv_pass, engine_id);
  if (status != UsmAddStatus::ok) {
    log_refusal(name, usm_add_status_text(status));
    return nullptr;
  }
  ThreadSynchronize hold(*this);
  MibTableRow* row = add_row(index_of(engine_id, name));
  fill_row(*row, name, auth_proto, priv_proto);
  return row;
}

Oidx UsmUserTable::index_of(const OctetStr& engine_id, const OctetStr& user_name) {
  Oidx index;
  append_octets(index, engine_id);
  append_octets(index, user_name);
  return index;
}

}  // namespace Agentpp
