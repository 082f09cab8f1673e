#include "agent_framework/vacm_mib.h"

#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "agent_framework/framework_log.h"
#include "agent_framework/mib_table.h"
#include "agent_framework/persistence.h"

namespace Agentpp {

namespace {

constexpr const char* kVacmMibObjects = "1.3.6.1.6.3.16.1";
constexpr int kRowStatusActive = 1;

enum class VacmTable { context, group, access, view };

Oidx table_entry(VacmTable table) {
  switch (table) {
    case VacmTable::context:
      return Oidx("1.3.6.1.6.3.16.1.1.1");
    case VacmTable::group:
      return Oidx("1.3.6.1.6.3.16.1.2.1");
    case VacmTable::access:
      return Oidx("1.3.6.1.6.3.16.1.4.1");
    case VacmTable::view:
      return Oidx("1.3.6.1.6.3.16.1.5.2.1");
  }
  return Oidx();
}

constexpr VacmTable kAllTables[] = {VacmTable::context, VacmTable::group, VacmTable::access, VacmTable::view};

bool is_saved_storage(int storage_type) { return storage_type >= storageType_nonVolatile; }

// ---- row names (RFC 2578 §7.7: strings and OIDs not IMPLIED carry their length) ----

void append_string(Oidx& index, const OctetStr& text) {
  index += static_cast<std::uint32_t>(text.len());
  for (std::size_t i = 0; i < text.len(); ++i) index += static_cast<std::uint32_t>(text[i]);
}

void append_oid(Oidx& index, const Oid& oid) {
  index += static_cast<std::uint32_t>(oid.len());
  index += oid;
}

class IndexReader {
 public:
  explicit IndexReader(const Oid& index) : subids_(index.subids()) {}

  bool read_string(OctetStr& text) {
    std::size_t length = 0;
    if (!read_length(length)) return false;
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      if (subids_[pos_] > 0xFF) return false;
      bytes += static_cast<char>(subids_[pos_++]);
    }
    text = OctetStr(bytes);
    return true;
  }
  bool read_oid(Oid& oid) {
    std::size_t length = 0;
    if (!read_length(length)) return false;
    oid = Oid(subids_.data() + pos_, length);
    pos_ += length;
    return true;
  }
  bool read_int(int& value) {
    if (pos_ >= subids_.size() || subids_[pos_] > INT_MAX) return false;
    value = static_cast<int>(subids_[pos_++]);
    return true;
  }
  bool at_end() const { return pos_ == subids_.size(); }

 private:
  bool read_length(std::size_t& length) {
    if (pos_ >= subids_.size()) return false;
    length = subids_[pos_++];
    return length <= subids_.size() - pos_;
  }

  const std::vector<std::uint32_t>& subids_;
  std::size_t pos_ = 0;
};

// ---- one row as the MIB shows it and the file keeps it ----

struct RowImage {
  Oidx index;
  std::vector<std::pair<std::uint32_t, std::unique_ptr<SnmpSyntax>>> cells;  // column, value
  bool saved;

  void add(std::uint32_t column, SnmpSyntax* value) { cells.emplace_back(column, value); }
};

RowImage context_image(const VacmContextRow& row) {
  RowImage image{Oidx(), {}, true};
  append_string(image.index, row.name);
  image.add(1, new OctetStr(row.name));
  return image;
}

RowImage group_image(const VacmGroupRow& row) {
  RowImage image{Oidx(), {}, is_saved_storage(row.storage_type)};
  image.index += static_cast<std::uint32_t>(row.security_model);
  append_string(image.index, row.security_name);
  image.add(3, new OctetStr(row.group_name));
  image.add(4, new SnmpInt32(row.storage_type));
  image.add(5, new SnmpInt32(kRowStatusActive));
  return image;
}

RowImage access_image(const VacmAccessRow& row) {
  RowImage image{Oidx(), {}, is_saved_storage(row.storage_type)};
  append_string(image.index, row.group_name);
  append_string(image.index, row.context_prefix);
  image.index += static_cast<std::uint32_t>(row.security_model);
  image.index += static_cast<std::uint32_t>(row.security_level);
  image.add(4, new SnmpInt32(row.context_match));
  image.add(5, new OctetStr(row.read_view));
  image.add(6, new OctetStr(row.write_view));
  image.add(7, new OctetStr(row.notify_view));
  image.add(8, new SnmpInt32(row.storage_type));
  image.add(9, new SnmpInt32(kRowStatusActive));
  return image;
}

RowImage view_image(const VacmViewRow& row) {
  RowImage image{Oidx(), {}, is_saved_storage(row.storage_type)};
  append_string(image.index, row.view_name);
  append_oid(image.index, row.subtree);
  image.add(3, new OctetStr(row.mask));
  image.add(4, new SnmpInt32(row.view_type));
  image.add(5, new SnmpInt32(row.storage_type));
  image.add(6, new SnmpInt32(kRowStatusActive));
  return image;
}

template <typename Row>
void append_images(const std::vector<Row>& rows, RowImage (*image_of)(const Row&), std::vector<RowImage>& images) {
  for (const Row& row : rows) images.push_back(image_of(row));
}

std::vector<RowImage> images_of(VacmTable table, const Vacm::Tables& tables) {
  std::vector<RowImage> images;
  switch (table) {
    case VacmTable::context:
      append_images(tables.contexts(), context_image, images);
      break;
    case VacmTable::group:
      append_images(tables.groups(), group_image, images);
      break;
    case VacmTable::access:
      append_images(tables.access_entries(), access_image, images);
      break;
    case VacmTable::view:
      append_images(tables.views(), view_image, images);
      break;
  }
  return images;
}

// ---- the tables as MIB objects ----

constexpr unsigned char kString = sNMP_SYNTAX_OCTETS;
constexpr unsigned char kInteger = sNMP_SYNTAX_INT32;

struct TableLayout {
  std::vector<index_info> index;
  std::vector<std::pair<std::uint32_t, unsigned char>> columns;  // column, syntax
};

TableLayout layout_of(VacmTable table) {
  const unsigned int name = Vacm::Tables::kMaxNameLength;
  switch (table) {
    case VacmTable::context:
      return {{{kString, false, 0, name}}, {{1, kString}}};
    case VacmTable::group:
      return {{{kInteger, false, 1, 1}, {kString, false, 1, name}}, {{3, kString}, {4, kInteger}, {5, kInteger}}};
    case VacmTable::access:
      return {{{kString, false, 1, name}, {kString, false, 0, name}, {kInteger, false, 1, 1}, {kInteger, false, 1, 1}},
              {{4, kInteger}, {5, kString}, {6, kString}, {7, kString}, {8, kInteger}, {9, kInteger}}};
    case VacmTable::view:
      return {{{kString, false, 1, name}, {sNMP_SYNTAX_OID, false, 0, Vacm::Tables::kMaxSubtreeLength}},
              {{3, kString}, {4, kInteger}, {5, kInteger}, {6, kInteger}}};
  }
  return {};
}

SnmpSyntax* prototype(unsigned char syntax) {
  if (syntax == kInteger) return new SnmpInt32(0);
  return new OctetStr("");
}

// Read-only: the VACM is configured at start-up, and its tables lie outside
// every view this agent grants.
class VacmTableView : public MibTable {
 public:
  VacmTableView(VacmTable table, const TableLayout& layout, std::shared_ptr<Vacm::Tables> tables)
      : MibTable(table_entry(table), layout.index.data(), static_cast<unsigned int>(layout.index.size())),
        table_(table),
        tables_(std::move(tables)) {
    for (const auto& [column, syntax] : layout.columns)
      add_col(new MibLeaf(Oidx::from_subid(column), mib_read_only, prototype(syntax)));
  }

  void update(Request*) override {
    ThreadSynchronize guard(*this);
    const std::uint64_t generation = tables_->generation();
    if (generation == shown_generation_) return;
    clear();
    for (RowImage& image : images_of(table_, *tables_)) {
      MibTableRow* row = add_row(image.index);
      for (std::size_t i = 0; i < image.cells.size(); ++i)
        row->get_nth(static_cast<int>(i))->replace_value(image.cells[i].second.release());
    }
    shown_generation_ = generation;
  }

 private:
  VacmTable table_;
  std::shared_ptr<Vacm::Tables> tables_;
  std::uint64_t shown_generation_ = UINT64_MAX;
};

// ---- loading saved rows ----

using SavedCells = std::map<std::uint32_t, std::unique_ptr<SnmpSyntax>>;
using SavedRows = std::map<std::pair<VacmTable, Oidx>, SavedCells>;

bool file_cell(const PersistentRecord& record, SavedRows& rows) {
  if (record.key.find('\0') != std::string::npos) return false;
  const Oidx name(record.key.c_str());
  if (!name.valid()) return false;
  for (VacmTable table : kAllTables) {
    const Oidx entry = table_entry(table);
    if (name.len() <= entry.len() + 1 || !entry.is_root_of(name)) continue;
    std::unique_ptr<SnmpSyntax> value(decode_value(record.value));
    if (!value) return false;
    rows[{table, name.cut_left(entry.len() + 1)}][name[entry.len()]] = std::move(value);
    return true;
  }
  return false;
}

bool cell_int(const SavedCells& cells, std::uint32_t column, int& value) {
  const auto it = cells.find(column);
  if (it == cells.end() || it->second->get_syntax() != kInteger) return false;
  value = static_cast<const SnmpInt32&>(*it->second).value();
  return true;
}

bool cell_string(const SavedCells& cells, std::uint32_t column, OctetStr& value) {
  const auto it = cells.find(column);
  if (it == cells.end() || it->second->get_syntax() != kString) return false;
  value = static_cast<const OctetStr&>(*it->second);
  return true;
}

enum class LoadOutcome { added, present, invalid };

LoadOutcome load_context(Vacm::Tables& tables, const Oidx& index) {
  IndexReader reader(index);
  OctetStr name;
  if (!reader.read_string(name) || !reader.at_end()) return LoadOutcome::invalid;
  if (tables.has_context(name)) return LoadOutcome::present;
  return tables.add_context(name) ? LoadOutcome::added : LoadOutcome::invalid;
}

LoadOutcome load_group(Vacm::Tables& tables, const Oidx& index, const SavedCells& cells) {
  IndexReader reader(index);
  VacmGroupRow row{};
  if (!reader.read_int(row.security_model) || !reader.read_string(row.security_name) || !reader.at_end() ||
      !cell_string(cells, 3, row.group_name) || !cell_int(cells, 4, row.storage_type))
    return LoadOutcome::invalid;
  if (tables.has_group(row.security_model, row.security_name)) return LoadOutcome::present;
  return tables.add_group(row) ? LoadOutcome::added : LoadOutcome::invalid;
}

LoadOutcome load_access(Vacm::Tables& tables, const Oidx& index, const SavedCells& cells) {
  IndexReader reader(index);
  VacmAccessRow row{};
  if (!reader.read_string(row.group_name) || !reader.read_string(row.context_prefix) ||
      !reader.read_int(row.security_model) || !reader.read_int(row.security_level) || !reader.at_end() ||
      !cell_int(cells, 4, row.context_match) || !cell_string(cells, 5, row.read_view) ||
      !cell_string(cells, 6, row.write_view) || !cell_string(cells, 7, row.notify_view) ||
      !cell_int(cells, 8, row.storage_type))
    return LoadOutcome::invalid;
  if (tables.has_access(row.group_name, row.context_prefix, row.security_model, row.security_level))
    return LoadOutcome::present;
  return tables.add_access(row) ? LoadOutcome::added : LoadOutcome::invalid;
}

LoadOutcome load_view(Vacm::Tables& tables, const Oidx& index, const SavedCells& cells) {
  IndexReader reader(index);
  VacmViewRow row{};
  if (!reader.read_string(row.view_name) || !reader.read_oid(row.subtree) || !reader.at_end() ||
      !cell_string(cells, 3, row.mask) || !cell_int(cells, 4, row.view_type) || !cell_int(cells, 5, row.storage_type))
    return LoadOutcome::invalid;
  if (tables.has_view(row.view_name, row.subtree)) return LoadOutcome::present;
  return tables.add_view(row) ? LoadOutcome::added : LoadOutcome::invalid;
}

LoadOutcome load_row(Vacm::Tables& tables, VacmTable table, const Oidx& index, const SavedCells& cells) {
  switch (table) {
    case VacmTable::context:
      return load_context(tables, index);
    case VacmTable::group:
      return load_group(tables, index, cells);
    case VacmTable::access:
      return load_access(tables, index, cells);
    case VacmTable::view:
      return load_view(tables, index, cells);
  }
  return LoadOutcome::invalid;
}

}  // namespace

VacmGroup::VacmGroup(std::shared_ptr<Vacm::Tables> tables)
    : MibGroup(Oidx(kVacmMibObjects), kPersistentName), tables_(std::move(tables)) {
  for (VacmTable table : kAllTables) add(new VacmTableView(table, layout_of(table), tables_));
}

std::string VacmGroup::save_data() const {
  PersistentRecords records;
  for (VacmTable table : kAllTables) {
    const Oidx entry = table_entry(table);
    for (const RowImage& image : images_of(table, *tables_)) {
      if (!image.saved) continue;
      for (const auto& [column, value] : image.cells) {
        Oidx name = entry;
        name += column;
        name += image.index;
        records.push_back(PersistentRecord{name.get_printable(), encode_value(*value)});
      }
    }
  }
  return encode_records(records);
}

bool VacmGroup::load_data(const std::string& text) {
  PersistentRecords records;
  if (!decode_records(text, records)) return false;
  SavedRows rows;
  for (const PersistentRecord& record : records) {
    if (!file_cell(record, rows)) return false;
  }
  for (const auto& [key, cells] : rows) {
    if (load_row(*tables_, key.first, key.second, cells) == LoadOutcome::invalid)
      log_framework(WARNING_LOG | 1, "Invalid saved VACM row skipped");
  }
  return true;
}

}  // namespace Agentpp
