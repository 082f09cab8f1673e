// The VACM's local configuration datastore (RFC 3415 §4): the four tables the
// access decision reads, kept in ordered maps keyed by each table's index,
// with every view compiled for the per-variable check. Shared by the Vacm and
// the MIB objects that present the tables, so that either may be deleted
// first.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

#include "agent_framework/vacm.h"
#include "snmp/smi.h"

namespace Agentpp {

struct VacmContextRow {
  OctetStr name;
};

struct VacmGroupRow {
  int security_model;
  OctetStr security_name;
  OctetStr group_name;
  int storage_type;
};

struct VacmAccessRow {
  OctetStr group_name;
  OctetStr context_prefix;
  int security_model;  // 0: any
  int security_level;
  int context_match;
  OctetStr read_view;
  OctetStr write_view;
  OctetStr notify_view;
  int storage_type;
};

struct VacmViewRow {
  OctetStr view_name;
  Oid subtree;
  OctetStr mask;
  int view_type;
  int storage_type;
};

class Vacm::Tables {
 public:
  // RFC 3415 sizes: names are SnmpAdminString (SIZE(1..32)), contexts
  // (SIZE(0..32)), masks (SIZE(0..16)).
  static constexpr std::size_t kMaxNameLength = 32;
  static constexpr std::size_t kMaxMaskLength = 16;
  // A view family's row name (entry, column, name and subtree, each with its
  // length) must stay a valid OID.
  static constexpr std::size_t kMaxSubtreeLength = kMaxOidLength - 12 - 2 - kMaxNameLength;

  // Each refuses a row with an index already present or a value outside its
  // column's range; rows are active as soon as they are added.
  bool add_context(const OctetStr& name);
  bool add_group(const VacmGroupRow& row);
  bool add_access(const VacmAccessRow& row);
  bool add_view(const VacmViewRow& row);

  bool has_context(const OctetStr& name) const;
  bool has_group(int security_model, const OctetStr& security_name) const;
  bool has_access(const OctetStr& group_name, const OctetStr& context_prefix, int security_model,
                  int security_level) const;
  bool has_view(const OctetStr& view_name, const Oid& subtree) const;

  VacmResult getViewName(int security_model, const OctetStr& security_name, int security_level, VacmViewType view_type,
                         const OctetStr& context_name, OctetStr& view_name) const;
  VacmResult isInMibView(const OctetStr& view_name, const Oid& oid) const;

  // Copies of the rows in index order, for presenting and saving them.
  std::vector<VacmContextRow> contexts() const;
  std::vector<VacmGroupRow> groups() const;
  std::vector<VacmAccessRow> access_entries() const;
  std::vector<VacmViewRow> views() const;
  // Counts every change, so that a presentation can tell when to refresh.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  using GroupKey = std::tuple<int, OctetStr>;
  struct GroupValue {
    OctetStr group_name;
    int storage_type;
  };
  using AccessKey = std::tuple<OctetStr, OctetStr, int, int>;
  struct AccessValue {
    int context_match;
    OctetStr read_view;
    OctetStr write_view;
    OctetStr notify_view;
    int storage_type;
  };
  using ViewKey = std::tuple<OctetStr, Oid>;
  struct ViewValue {
    OctetStr mask;
    int view_type;
    int storage_type;
  };

  // One view tree family ready for matching: the sub-identifiers that must
  // match are flagged, so a check reads no mask octets and allocates nothing.
  struct CompiledFamily {
    std::vector<std::uint32_t> subtree;
    std::bitset<kMaxOidLength> must_match;
    bool included;

    bool covers(const Oid& oid) const;
  };
  // Ordered so that the first family covering an OID is the one that decides:
  // most sub-identifiers first, then the lexicographically greatest subtree.
  using CompiledView = std::vector<CompiledFamily>;

  const AccessValue* select_access(const OctetStr& group_name, int security_model, int security_level,
                                   const OctetStr& context_name) const;
  void compile_view(const OctetStr& view_name);
  void changed() { generation_.fetch_add(1, std::memory_order_acq_rel); }

  mutable std::shared_mutex lock_;
  std::set<OctetStr> contexts_;
  std::map<GroupKey, GroupValue> groups_;
  std::map<AccessKey, AccessValue> access_;
  std::map<ViewKey, ViewValue> views_;
  std::map<std::string, CompiledView> compiled_views_;
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace Agentpp
