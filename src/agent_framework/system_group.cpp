#include "agent_framework/system_group.h"

#include "agent_framework/mib_table.h"

namespace Agentpp {

namespace {

constexpr const char* kSystemGroupOid = "1.3.6.1.2.1.1";
constexpr std::size_t kMaxDisplayStringLength = 255;

Oidx scalar(std::uint32_t column) { return Oidx::scalar_instance(kSystemGroupOid, column); }

MibLeaf* display_string(std::uint32_t column, const char* text) {
  return new DisplayStringLeaf(scalar(column), mib_read_write, new OctetStr(text), 0, kMaxDisplayStringLength);
}

// RFC 3418 sysORTable: this agent lists no capabilities, so it stays empty.
MibTable* sys_or_table() {
  static const index_info kIndex[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
  Oidx entry(kSystemGroupOid);
  entry += 9u;
  entry += 1u;
  MibTable* table = new MibTable(entry, kIndex, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new Oid()));
  table->add_col(new MibLeaf(Oidx::from_subid(3), mib_read_only, new OctetStr("")));
  table->add_col(new MibLeaf(Oidx::from_subid(4), mib_read_only, new TimeTicks(0)));
  return table;
}

}  // namespace

SysUpTimeLeaf::SysUpTimeLeaf()
    : MibLeaf(scalar(3), mib_read_only, new TimeTicks(0)), origin_(std::chrono::steady_clock::now()) {}

void SysUpTimeLeaf::restart() { origin_ = std::chrono::steady_clock::now(); }

void SysUpTimeLeaf::get_request(Request* req, int ind) {
  const auto elapsed = std::chrono::steady_clock::now() - origin_;
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10;
  replace_value(new TimeTicks(static_cast<std::uint32_t>(hundredths)));
  MibLeaf::get_request(req, ind);
}

MibLeaf* SysUpTimeLeaf::clone() const { return new SysUpTimeLeaf(*this); }

sysGroup::sysGroup(const char* descr, const Oidx& oid, int services, const char* contact, const char* name,
                   const char* location)
    : MibGroup(Oidx(kSystemGroupOid), "system") {
  add(new MibLeaf(scalar(1), mib_read_only, new OctetStr(descr)));
  add(new MibLeaf(scalar(2), mib_read_only, new Oid(oid)));
  up_time_ = new SysUpTimeLeaf();
  add(up_time_);
  add(display_string(4, contact));
  add(display_string(5, name));
  add(display_string(6, location));
  add(new MibLeaf(scalar(7), mib_read_only, new SnmpInt32(services)));
  add(new MibLeaf(scalar(8), mib_read_only, new TimeTicks(0)));
  add(sys_or_table());
}

void sysGroup::init() { up_time_->restart(); }

}  // namespace Agentpp
