#include "agent_framework/mib_table.h"

#include <algorithm>

#include "agent_framework/framework_log.h"
#include "agent_framework/request_rules.h"

namespace Agentpp {

namespace {

bool same_subids(const Oid& oid, const OidSpan& span) {
  return oid.len() == span.len && Oid::starts_with(span.subids, oid.subids().data(), span.len);
}

}  // namespace

bool operator<(const OidSpan& a, const Oid& b) { return Oid::less(a.subids, a.len, b.subids().data(), b.len()); }

bool operator<(const Oid& a, const OidSpan& b) { return Oid::less(a.subids().data(), a.len(), b.subids, b.len); }

MibTableRow::MibTableRow(const Oidx& index, const std::vector<std::unique_ptr<MibLeaf>>& prototypes)
    : index_(index) {
  cells_.reserve(prototypes.size());
  for (const auto& prototype : prototypes) cells_.emplace_back(prototype->clone());
}

MibTableRow::~MibTableRow() = default;

MibLeaf* MibTableRow::get_nth(int n) const {
  if (n < 0 || n >= size()) return nullptr;
  return cells_[static_cast<std::size_t>(n)].get();
}

void MibTableRow::insert_cell(int n, MibLeaf* cell) {
  cells_.emplace(cells_.begin() + n, cell);
}

MibTable::MibTable(const Oidx& entry, const index_info* index_description, unsigned int count)
    : MibEntry(entry, mib_not_accessible) {
  if (index_description != nullptr) index_description_.assign(index_description, index_description + count);
}

MibTable::~MibTable() = default;

void MibTable::add_col(MibLeaf* column) {
  if (column == nullptr) return;
  auto position = std::lower_bound(columns_.begin(), columns_.end(), column->key(),
                                   [](const std::unique_ptr<MibLeaf>& c, const Oidx& oid) { return c->key() < oid; });
  if (position != columns_.end() && (*position)->key() == column->key()) {
    log_framework(WARNING_LOG | 1, "MibTable: column refused, already present: ", column->key().get_printable());
    delete column;
    return;
  }
  const int n = static_cast<int>(position - columns_.begin());
  columns_.emplace(position, column);
  for (auto& row : rows_) row.second->insert_cell(n, column->clone());
}

MibTableRow* MibTable::add_row(const Oidx& index) {
  auto found = rows_.find(index);
  if (found != rows_.end()) return found->second.get();
  auto inserted = rows_.emplace(index, std::make_unique<MibTableRow>(index, columns_));
  return inserted.first->second.get();
}

MibTableRow* MibTable::find_index(const Oidx& index) const {
  auto found = rows_.find(index);
  return found != rows_.end() ? found->second.get() : nullptr;
}

void MibTable::clear() {
  rows_.clear();
  last_answered_ = rows_.end();
}

void MibTable::clear(SpareRows& spare) {
  while (!rows_.empty()) spare.push_back(rows_.extract(rows_.begin()));
  last_answered_ = rows_.end();
}

MibTableRow* MibTable::add_row(const Oidx& index, SpareRows& spare) {
  if (spare.empty()) return add_row(index);
  const auto at = rows_.lower_bound(index);
  if (at != rows_.end() && at->first == index) return at->second.get();
  RowMap::node_type row = std::move(spare.back());
  spare.pop_back();
  row.key() = index;
  row.mapped()->index_ = index;
  return rows_.insert(at, std::move(row))->second.get();
}

Oidx MibTable::get_next_avail_index() const {
  if (rows_.empty() || rows_.rbegin()->first.len() == 0) return Oidx::from_subid(1);
  Oidx next = rows_.rbegin()->first;
  next[next.len() - 1] += 1;
  return next;
}

int MibTable::find_column(const Oid& name, Oidx& index) const {
  if (!key().is_root_of(name)) return -1;
  const Oidx rest = Oidx(name).cut_left(key().len());
  for (std::size_t n = 0; n < columns_.size(); ++n) {
    const Oidx& column = columns_[n]->key();
    if (column.is_root_of(rest)) {
      index = rest.cut_left(column.len());
      return static_cast<int>(n);
    }
  }
  return -1;
}

MibLeaf* MibTable::find_cell(const Oid& name) const {
  Oidx index;
  const int column = find_column(name, index);
  if (column < 0) return nullptr;
  const MibTableRow* row = find_index(index);
  return row != nullptr ? row->get_nth(column) : nullptr;
}

void MibTable::serve_get(Request* req, int ind) {
  Oidx index;
  const int column = find_column(req->get_oid(ind), index);
  if (column < 0 || columns_[static_cast<std::size_t>(column)]->get_access() == mib_not_accessible) {
    req->set_exception(ind, sNMP_SYNTAX_NOSUCHOBJECT);
    return;
  }
  const MibTableRow* row = find_index(index);
  MibLeaf* cell = row != nullptr ? row->get_nth(column) : nullptr;
  if (cell == nullptr || !cell->is_set()) {
    req->set_exception(ind, sNMP_SYNTAX_NOSUCHINSTANCE);
    return;
  }
  cell->get_request(req, ind);
}

bool MibTable::next_start(const Oid& name, int& column, OidSpan& after_index) const {
  column = 0;
  after_index = OidSpan{nullptr, 0};
  if (!key().is_root_of(name)) return name < key();
  // The part of name after the entry OID is compared in place, not copied.
  const std::uint32_t* rest = name.subids().data() + key().len();
  const std::size_t rest_len = name.len() - key().len();
  if (rest_len == 0) return true;
  for (std::size_t n = 0; n < columns_.size(); ++n) {
    const std::vector<std::uint32_t>& column_oid = columns_[n]->key().subids();
    column = static_cast<int>(n);
    if (column_oid.size() <= rest_len && Oid::starts_with(rest, column_oid.data(), column_oid.size())) {
      after_index = OidSpan{rest + column_oid.size(), rest_len - column_oid.size()};
      return true;
    }
    if (Oid::less(rest, rest_len, column_oid.data(), column_oid.size())) return true;
  }
  return false;
}

// The response's binding keeps the name asked until a cell answers: the
// index to go past is read from it, and when no cell answers, the next entry
// searches after it.
bool MibTable::serve_next(Request* req, int ind) {
  int column = 0;
  OidSpan after_index{nullptr, 0};
  if (!next_start(req->get_oid(ind), column, after_index)) return false;
  for (int n = column; n < column_count(); ++n) {
    if (next_in_column(req, ind, n, n == column && after_index.len > 0 ? &after_index : nullptr)) return true;
  }
  req->get_response_vb(ind).set_null();
  return false;
}

// The cell's name is built in the request's name buffer, and only its index
// part is replaced from row to row, so that walking allocates no name.
bool MibTable::next_in_column(Request* req, int ind, int column, const OidSpan* after_index) {
  const MibLeaf& column_leaf = *columns_[static_cast<std::size_t>(column)];
  if (column_leaf.get_access() == mib_not_accessible) return false;
  Oid& cell_oid = req->name_buffer();
  cell_oid = key();
  cell_oid += column_leaf.key();
  const std::size_t column_len = cell_oid.len();
  auto row = after_index != nullptr ? row_after(*after_index) : rows_.begin();
  for (; row != rows_.end(); ++row) {
    MibLeaf* cell = row->second->get_nth(column);
    if (cell == nullptr || !cell->is_set()) continue;
    cell_oid.trim(cell_oid.len() - column_len);
    cell_oid += row->first;
    if (!req->is_in_view(cell_oid)) continue;
    cell->get_request(req, ind);
    Vb& vb = req->get_response_vb(ind);
    if (answers_next(*req, vb.get_value())) {
      vb.set_oid(cell_oid);
      last_answered_ = row;
      return true;
    }
  }
  return false;
}

MibTable::RowMap::const_iterator MibTable::row_after(const OidSpan& index) const {
  if (last_answered_ != rows_.end() && same_subids(last_answered_->first, index)) return std::next(last_answered_);
  return rows_.upper_bound(index);
}

int MibTable::prepare_set(Request* req, int ind) {
  Oidx index;
  const int column = find_column(req->get_oid(ind), index);
  if (column < 0) return SNMP_ERROR_NOT_WRITEABLE;
  const mib_access access = columns_[static_cast<std::size_t>(column)]->get_access();
  if (access != mib_read_write && access != mib_read_create) return SNMP_ERROR_NOT_WRITEABLE;
  const MibTableRow* row = find_index(index);
  if (row == nullptr) return SNMP_ERROR_NO_CREATION;
  return row->get_nth(column)->check_set(req->get_response_vb(ind).get_value());
}

int MibTable::commit_set(Request* req, int ind) {
  MibLeaf* cell = find_cell(req->get_oid(ind));
  if (cell == nullptr) return SNMP_ERROR_COMITFAIL;
  cell->commit_value(req->get_response_vb(ind).get_value());
  return SNMP_ERROR_SUCCESS;
}

void MibTable::undo_set(Request* req, int ind) {
  MibLeaf* cell = find_cell(req->get_oid(ind));
  if (cell != nullptr) cell->undo_value();
}

void MibTable::end_set(Request* req, int ind) {
  MibLeaf* cell = find_cell(req->get_oid(ind));
  if (cell != nullptr) cell->forget_undo();
}

}  // namespace Agentpp
