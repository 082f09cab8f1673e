#include "agent_framework/vacm_tables.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace Agentpp {

namespace {

constexpr int kSecurityModelAny = 0;

bool is_storage_type(int value) { return value >= storageType_other && value <= storageType_readOnly; }
bool is_security_level(int value) {
  return value >= SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV && value <= SNMP_SECURITY_LEVEL_AUTH_PRIV;
}
bool is_name(const OctetStr& name) { return name.len() >= 1 && name.len() <= Vacm::Tables::kMaxNameLength; }
bool is_optional_name(const OctetStr& name) { return name.len() <= Vacm::Tables::kMaxNameLength; }

bool starts_with(const OctetStr& text, const OctetStr& prefix) {
  return text.len() >= prefix.len() && text.str().compare(0, prefix.len(), prefix.str()) == 0;
}

bool context_matches(const OctetStr& prefix, int match, const OctetStr& context) {
  return match == match_exact ? prefix == context : starts_with(context, prefix);
}

// RFC 3415 vacmViewTreeFamilyMask: bit 7 of octet 0 belongs to sub-identifier
// 0; positions beyond the mask count as 1 (must match).
bool mask_bit(const OctetStr& mask, std::size_t position) {
  const std::size_t octet = position / 8;
  if (octet >= mask.len()) return true;
  return (mask[octet] >> (7 - position % 8)) & 1;
}

const OctetStr& view_of(const OctetStr& read, const OctetStr& write, const OctetStr& notify, VacmViewType type) {
  switch (type) {
    case mibView_write:
      return write;
    case mibView_notify:
      return notify;
    default:
      return read;
  }
}

}  // namespace

bool Vacm::Tables::CompiledFamily::covers(const Oid& oid) const {
  const std::vector<std::uint32_t>& subids = oid.subids();
  if (subids.size() < subtree.size()) return false;
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    if (must_match[i] && subids[i] != subtree[i]) return false;
  }
  return true;
}

bool Vacm::Tables::add_context(const OctetStr& name) {
  if (!is_optional_name(name)) return false;
  std::unique_lock<std::shared_mutex> guard(lock_);
  if (!contexts_.insert(name).second) return false;
  changed();
  return true;
}

bool Vacm::Tables::add_group(const VacmGroupRow& row) {
  if (row.security_model < 1 || !is_name(row.security_name) || !is_name(row.group_name) ||
      !is_storage_type(row.storage_type))
    return false;
  std::unique_lock<std::shared_mutex> guard(lock_);
  const bool added =
      groups_.emplace(GroupKey(row.security_model, row.security_name), GroupValue{row.group_name, row.storage_type})
          .second;
  if (added) changed();
  return added;
}

bool Vacm::Tables::add_access(const VacmAccessRow& row) {
  if (!is_name(row.group_name) || !is_optional_name(row.context_prefix) || row.security_model < kSecurityModelAny ||
      !is_security_level(row.security_level) ||
      (row.context_match != match_exact && row.context_match != match_prefix) || !is_optional_name(row.read_view) ||
      !is_optional_name(row.write_view) || !is_optional_name(row.notify_view) || !is_storage_type(row.storage_type))
    return false;
  std::unique_lock<std::shared_mutex> guard(lock_);
  const bool added =
      access_
          .emplace(AccessKey(row.group_name, row.context_prefix, row.security_model, row.security_level),
                   AccessValue{row.context_match, row.read_view, row.write_view, row.notify_view, row.storage_type})
          .second;
  if (added) changed();
  return added;
}

bool Vacm::Tables::add_view(const VacmViewRow& row) {
  if (!is_name(row.view_name) || !row.subtree.valid() || row.subtree.len() > kMaxSubtreeLength ||
      row.mask.len() > kMaxMaskLength || (row.view_type != view_included && row.view_type != view_excluded) ||
      !is_storage_type(row.storage_type))
    return false;
  std::unique_lock<std::shared_mutex> guard(lock_);
  if (!views_.emplace(ViewKey(row.view_name, row.subtree), ViewValue{row.mask, row.view_type, row.storage_type}).second)
    return false;
  compile_view(row.view_name);
  changed();
  return true;
}

void Vacm::Tables::compile_view(const OctetStr& view_name) {
  CompiledView compiled;
  for (auto it = views_.lower_bound(ViewKey(view_name, Oid())); it != views_.end(); ++it) {
    if (std::get<0>(it->first) != view_name) break;
    const Oid& subtree = std::get<1>(it->first);
    CompiledFamily family{subtree.subids(), {}, it->second.view_type == view_included};
    for (std::size_t i = 0; i < subtree.len(); ++i) family.must_match[i] = mask_bit(it->second.mask, i);
    compiled.push_back(std::move(family));
  }
  std::sort(compiled.begin(), compiled.end(), [](const CompiledFamily& a, const CompiledFamily& b) {
    if (a.subtree.size() != b.subtree.size()) return a.subtree.size() > b.subtree.size();
    return a.subtree > b.subtree;
  });
  compiled_views_[view_name.str()] = std::move(compiled);
}

bool Vacm::Tables::has_context(const OctetStr& name) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return contexts_.count(name) != 0;
}

bool Vacm::Tables::has_group(int security_model, const OctetStr& security_name) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return groups_.count(GroupKey(security_model, security_name)) != 0;
}

bool Vacm::Tables::has_access(const OctetStr& group_name, const OctetStr& context_prefix, int security_model,
                              int security_level) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return access_.count(AccessKey(group_name, context_prefix, security_model, security_level)) != 0;
}

bool Vacm::Tables::has_view(const OctetStr& view_name, const Oid& subtree) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return views_.count(ViewKey(view_name, subtree)) != 0;
}

// RFC 3415 vacmAccessTable: among the entries that match, the exact security
// model beats "any", a prefix equal to the context beats a shorter match, a
// longer prefix beats a shorter one, and a higher level beats a lower one.
const Vacm::Tables::AccessValue* Vacm::Tables::select_access(const OctetStr& group_name, int security_model,
                                                             int security_level, const OctetStr& context_name) const {
  const AccessValue* best = nullptr;
  std::tuple<bool, bool, std::size_t, int> best_rank;
  const AccessKey first(group_name, OctetStr(), std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
  for (auto it = access_.lower_bound(first); it != access_.end() && std::get<0>(it->first) == group_name; ++it) {
    const OctetStr& prefix = std::get<1>(it->first);
    const int model = std::get<2>(it->first);
    const int level = std::get<3>(it->first);
    if (model != security_model && model != kSecurityModelAny) continue;
    if (level > security_level) continue;
    if (!context_matches(prefix, it->second.context_match, context_name)) continue;
    const auto rank = std::make_tuple(model == security_model, prefix == context_name, prefix.len(), level);
    if (!best || rank > best_rank) {
      best = &it->second;
      best_rank = rank;
    }
  }
  return best;
}

VacmResult Vacm::Tables::getViewName(int security_model, const OctetStr& security_name, int security_level,
                                     VacmViewType view_type, const OctetStr& context_name, OctetStr& view_name) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  if (contexts_.count(context_name) == 0) return VACM_noSuchContext;
  const auto group = groups_.find(GroupKey(security_model, security_name));
  if (group == groups_.end()) return VACM_noGroupName;
  const AccessValue* access = select_access(group->second.group_name, security_model, security_level, context_name);
  if (!access) return VACM_noAccessEntry;
  const OctetStr& name = view_of(access->read_view, access->write_view, access->notify_view, view_type);
  if (name.len() == 0 || compiled_views_.count(name.str()) == 0) return VACM_noSuchView;
  view_name = name;
  return VACM_accessAllowed;
}

VacmResult Vacm::Tables::isInMibView(const OctetStr& view_name, const Oid& oid) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  const auto view = compiled_views_.find(view_name.str());
  if (view == compiled_views_.end()) return VACM_noSuchView;
  for (const CompiledFamily& family : view->second) {
    if (family.covers(oid)) return family.included ? VACM_accessAllowed : VACM_notInView;
  }
  return VACM_notInView;
}

std::vector<VacmContextRow> Vacm::Tables::contexts() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  std::vector<VacmContextRow> rows;
  for (const OctetStr& name : contexts_) rows.push_back(VacmContextRow{name});
  return rows;
}

std::vector<VacmGroupRow> Vacm::Tables::groups() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  std::vector<VacmGroupRow> rows;
  for (const auto& [key, value] : groups_)
    rows.push_back(VacmGroupRow{std::get<0>(key), std::get<1>(key), value.group_name, value.storage_type});
  return rows;
}

std::vector<VacmAccessRow> Vacm::Tables::access_entries() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  std::vector<VacmAccessRow> rows;
  for (const auto& [key, value] : access_)
    rows.push_back(VacmAccessRow{std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key),
                                 value.context_match, value.read_view, value.write_view, value.notify_view,
                                 value.storage_type});
  return rows;
}

std::vector<VacmViewRow> Vacm::Tables::views() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  std::vector<VacmViewRow> rows;
  for (const auto& [key, value] : views_)
    rows.push_back(VacmViewRow{std::get<0>(key), std::get<1>(key), value.mask, value.view_type, value.storage_type});
  return rows;
}

}  // namespace Agentpp
