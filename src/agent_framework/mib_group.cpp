#include "agent_framework/mib_group.h"

#include <algorithm>
#include <memory>

#include "agent_framework/mib_leaf.h"
#include "agent_framework/persistence.h"

namespace Agentpp {

namespace {

MibLeaf* writable_leaf(MibEntry* object) {
  auto* leaf = dynamic_cast<MibLeaf*>(object);
  if (leaf == nullptr) return nullptr;
  const mib_access access = leaf->get_access();
  return access == mib_read_write || access == mib_read_create ? leaf : nullptr;
}

}  // namespace

MibGroup::MibGroup(const Oidx& oid) : MibEntry(oid, mib_not_accessible) {}

MibGroup::MibGroup(const Oidx& oid, const char* persistent_name)
    : MibEntry(oid, mib_not_accessible), persistent_name_(persistent_name != nullptr ? persistent_name : "") {}

MibGroup::~MibGroup() = default;

MibEntry* MibGroup::add(MibEntry* object) {
  if (object != nullptr) objects_.push_back(object);
  return object;
}

void MibGroup::forget(MibEntry* object) {
  objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

std::string MibGroup::save_data() const {
  PersistentRecords records;
  for (MibEntry* object : objects_) {
    MibLeaf* leaf = writable_leaf(object);
    if (leaf == nullptr) continue;
    ThreadSynchronize hold(*leaf);
    records.push_back(PersistentRecord{leaf->key().get_printable(), encode_value(leaf->get_value())});
  }
  return encode_records(records);
}

bool MibGroup::load_data(const std::string& text) {
  PersistentRecords records;
  if (!decode_records(text, records)) return false;
  std::vector<std::pair<MibLeaf*, std::unique_ptr<SnmpSyntax>>> changes;
  for (const PersistentRecord& record : records) {
    const Oidx oid(record.key.c_str());
    std::unique_ptr<SnmpSyntax> value(decode_value(record.value));
    if (!oid.valid() || value == nullptr) return false;
    for (MibEntry* object : objects_) {
      MibLeaf* leaf = writable_leaf(object);
      if (leaf != nullptr && leaf->key() == oid && leaf->check_set(*value) == SNMP_ERROR_SUCCESS) {
        changes.emplace_back(leaf, std::move(value));
        break;
      }
    }
  }
  for (auto& change : changes) {
    ThreadSynchronize hold(*change.first);
    change.first->replace_value(change.second.release());
  }
  return true;
}

}  // namespace Agentpp
