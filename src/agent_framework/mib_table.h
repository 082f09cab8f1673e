// Conceptual tables (RFC 2578 §7.1.12): columns with prototype values, rows
// kept in ascending index order, one row per index. A cell's OID is entry
// OID, column, index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "agent_framework/mib_leaf.h"

namespace Agentpp {

using namespace Snmp_pp;

// One component of a table's index description. syntax is the SMI syntax
// code (INTEGER 2, OCTET STRING 4, OBJECT IDENTIFIER 6, ...); min and max
// bound the component's length in sub-identifiers.
struct index_info {
  int syntax;
  bool implied;
  unsigned int min;
  unsigned int max;
};

class MibTableRow {
 public:
  // Each cell is a copy of its column's prototype.
  MibTableRow(const Oidx& index, const std::vector<std::unique_ptr<MibLeaf>>& prototypes);
  ~MibTableRow();
  MibTableRow(const MibTableRow&) = delete;
  MibTableRow& operator=(const MibTableRow&) = delete;

  // The cell of column n + 1; null outside the row.
  MibLeaf* get_nth(int n) const;
  // A cell for a column inserted at position n.
  void insert_cell(int n, MibLeaf* cell);
  int size() const { return static_cast<int>(cells_.size()); }
  const Oidx& get_index() const { return index_; }

 private:
  friend class MibTable;  // gives a reused row its new index

  Oidx index_;
  std::vector<std::unique_ptr<MibLeaf>> cells_;
};

// The second base of a table. Its only contract is the virtual destructor:
// deleting a table through either base destroys it whole.
class MibTableVoter {
 public:
  virtual ~MibTableVoter() = default;
};

// Sub-identifiers borrowed from an OID, ordered as an OID of them would be:
// a row is found by the index part of a request's name without copying it.
struct OidSpan {
  const std::uint32_t* subids;
  std::size_t len;
};
bool operator<(const OidSpan& a, const Oid& b);
bool operator<(const Oid& a, const OidSpan& b);

class MibTable : public MibEntry, public MibTableVoter {
 public:
  using RowMap = std::map<Oidx, std::unique_ptr<MibTableRow>, std::less<>>;
  // Rows taken out of a table for a rebuild to reuse.
  using SpareRows = std::vector<RowMap::node_type>;

  // entry is the table's entry OID; the index description of count
  // components is copied. It is read only to propose a free index and to
  // check the index of a row a SET would create; rows may carry longer
  // indexes than it describes.
  MibTable(const Oidx& entry, const index_info* index_description, unsigned int count);
  ~MibTable() override;

  // Appends a column (its OID is the column number, usually one
  // sub-identifier) with its prototype value; the table owns it.
  void add_col(MibLeaf* column);
  // Adds a row with that index, every cell a copy of its column's prototype,
  // and returns it; an index already present returns its row unchanged.
  MibTableRow* add_row(const Oidx& index);
  // The row with that index, or null.
  MibTableRow* find_index(const Oidx& index) const;
  // Deletes every row.
  void clear();

  // A rebuild in full that sets every cell of every row it adds can reuse
  // the rows it replaces instead of allocating them anew: clear(spare) takes
  // every row out of the table into spare, and add_row(index, spare) adds a
  // row as add_row(index) does, but takes it from spare while spare has one,
  // with its cells still holding the values they had. Spare rows belong to
  // the rebuild at hand (a column added later is not added to them).
  void clear(SpareRows& spare);
  MibTableRow* add_row(const Oidx& index, SpareRows& spare);
  // 1 for an empty table, else the last row's index with its last
  // sub-identifier increased by 1.
  Oidx get_next_avail_index() const;

  int size() const { return static_cast<int>(rows_.size()); }
  const RowMap& rows() const { return rows_; }
  int column_count() const { return static_cast<int>(columns_.size()); }
  const std::vector<index_info>& get_index_description() const { return index_description_; }

  MibTable* as_table() override { return this; }
  void serve_get(Request* req, int ind) override;
  bool serve_next(Request* req, int ind) override;
  int prepare_set(Request* req, int ind) override;
  int commit_set(Request* req, int ind) override;
  void undo_set(Request* req, int ind) override;
  void end_set(Request* req, int ind) override;

 private:
  // The column whose OID starts the name's part after the entry OID, and the
  // rest of that part (the index); -1 when none.
  int find_column(const Oid& name, Oidx& index) const;
  // The cell a name addresses, or null.
  MibLeaf* find_cell(const Oid& name) const;
  // Where get-next after name starts: the column position and, when the
  // name lies in that column, the index to go past (empty: from its first
  // row). False when the name lies past every column.
  bool next_start(const Oid& name, int& column, OidSpan& after_index) const;
  // The first answering cell of the column after after_index (null: from its
  // first row).
  bool next_in_column(Request* req, int ind, int column, const OidSpan* after_index);
  // The first row whose index is greater than index.
  RowMap::const_iterator row_after(const OidSpan& index) const;

  std::vector<index_info> index_description_;
  std::vector<std::unique_ptr<MibLeaf>> columns_;
  RowMap rows_;
  // The row whose cell answered the last get-next (rows_.end() when none):
  // a walk asks for the row after it next. Adding rows keeps it valid;
  // deleting them resets it. Used under the table's lock.
  RowMap::const_iterator last_answered_ = rows_.end();
};

}  // namespace Agentpp
