// Rows of a table: the index proposal, one row per index, and indexes longer
// than the index description.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "agent_framework/mib_table.h"

namespace {

using namespace Agentpp;

const index_info kIntegerIndex[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
const index_info kOidIndex[] = {{sNMP_SYNTAX_OID, false, 1, 1}};

// Builds a table under a fixed OID with two read-only columns, number 1 holding an integer and
// number 2 an octet string, both in value_mode_unset, so the cells of a fresh row report not set.
// The caller owns the table; the tests wrap it in a unique_ptr or delete it through its voter
// base.
MibTable* two_column_table(const index_info* index) {
  auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), index, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr(""), value_mode_unset));
  return table;
}

// Lists the printable indexes in the iteration order of rows(), which the tests compare against
// the table's sorted order.
std::vector<std::string> indexes(const MibTable& table) {
  std::vector<std::string> found;
  for (const auto& row : table.rows()) found.push_back(row.first.get_printable());
  return found;
}

// Trace: the empty table proposes 1; after row 7 it proposes 8, one past the greatest index; after
// clear() the count starts over, so three proposals added in turn give 1, 2 and 3.
TEST(MibTableTest, NextAvailableIndexCountsFromOneAfterClear) {
  std::unique_ptr<MibTable> table(two_column_table(kIntegerIndex));
  EXPECT_EQ(table->get_next_avail_index().get_printable(), "1");
  table->add_row(Oidx("7"));
  EXPECT_EQ(table->get_next_avail_index().get_printable(), "8");
  table->clear();
  for (int i = 0; i < 3; ++i) table->add_row(table->get_next_avail_index());
  EXPECT_EQ(indexes(*table), (std::vector<std::string>{"1", "2", "3"}));
}

// Cells are counted from 0, so get_nth(2) on a two-column row is null. Adding an index that is
// already present returns the existing row unchanged, so the value set before survives and the
// size stays 1.
TEST(MibTableTest, RowsStartUnsetAndAnExistingIndexKeepsItsRow) {
  std::unique_ptr<MibTable> table(two_column_table(kIntegerIndex));
  MibTableRow* row = table->add_row(Oidx("1"));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->get_nth(0)->is_set());
  EXPECT_EQ(row->get_nth(2), nullptr);
  row->get_nth(1)->replace_value(new OctetStr("eth0"));
  EXPECT_EQ(table->add_row(Oidx("1")), row);
  EXPECT_EQ(table->size(), 1);
  EXPECT_TRUE(row->get_nth(1)->is_set());
  EXPECT_EQ(row->get_nth(1)->get_value().get_printable(), "eth0");
}

// Sub-identifiers compare as unsigned 32-bit numbers: 2147483648 sorts after 12 and 4294967295
// sorts last, where a signed comparison would put 2147483648 first. find_index needs an exact
// match, so the prefix 2147483648.5 finds nothing. The next proposal adds one to the last
// sub-identifier of the greatest index: 4294967295.0.0 gives 4294967295.0.1.
TEST(MibTableTest, ThreePartIndexesOrderAsUnsignedNumbersUnderAOnePartDescription) {
  std::unique_ptr<MibTable> table(two_column_table(kOidIndex));
  for (const char* index : {"4294967295.0.0", "2147483648.5.1", "2147483648.5.0", "12.4294967295.0", "12.7.0"}) {
    table->add_row(Oidx(index));
  }
  EXPECT_EQ(indexes(*table), (std::vector<std::string>{"12.7.0", "12.4294967295.0", "2147483648.5.0",
                                                       "2147483648.5.1", "4294967295.0.0"}));
  EXPECT_NE(table->find_index(Oidx("2147483648.5.1")), nullptr);
  EXPECT_EQ(table->find_index(Oidx("2147483648.5.2")), nullptr);
  EXPECT_EQ(table->find_index(Oidx("2147483648.5")), nullptr);
  EXPECT_EQ(table->get_next_avail_index().get_printable(), "4294967295.0.1");
}

// Cells follow column numbers, not the order of add_col calls. A second column numbered 1 adds no
// column: the count stays 2 and the cell keeps the first leaf's value 1, not 9.
TEST(MibTableTest, ColumnsAddedOutOfOrderKeepCellsByColumnNumber) {
  MibTable table(Oidx("1.3.6.1.4.1.60000.5.1"), kIntegerIndex, 1);
  table.add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr("two"), value_mode_unset));
  table.add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(1), value_mode_unset));
  table.add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(9), value_mode_unset));
  MibTableRow* row = table.add_row(Oidx("1"));
  EXPECT_EQ(table.column_count(), 2);
  EXPECT_EQ(row->get_nth(0)->get_value().get_printable(), "1");
  EXPECT_EQ(row->get_nth(1)->get_value().get_printable(), "two");
}

TEST(MibTableTest, DeletedThroughTheVoterBaseDestroysTheWholeTable) {
  MibTableVoter* voter = two_column_table(kIntegerIndex);
  static_cast<MibTable*>(voter)->add_row(Oidx("1"));
  delete voter;  // LeakSanitizer reports anything left behind
}

// A rebuild through spare rows ends with the rows, indexes and order a
// rebuild from nothing gives; rows are reused while there are spare ones.
TEST(MibTableTest, RebuildFromSpareRowsGivesTheRowsOfARebuildFromNothing) {
  struct Case {
    const char* what;
    std::vector<const char*> indexes;  // added in this order
    std::vector<std::string> expected;
    std::size_t reused;
  };
  // The table holds three rows before clearing. Two adds take both from the spare rows; four adds
  // reuse three and create a fourth; the same index twice returns the row found on the second add,
  // so only one spare row is taken.
  const Case cases[] = {
      {"fewer rows", {"7.0.1", "1.2.3"}, {"1.2.3", "7.0.1"}, 2},
      {"more rows", {"4.4.4", "2.0.0", "6.6.6", "3.0.0"}, {"2.0.0", "3.0.0", "4.4.4", "6.6.6"}, 3},
      {"an index twice", {"8.0.0", "8.0.0"}, {"8.0.0"}, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MibTable> rebuilt(two_column_table(kOidIndex));
    for (const char* index : {"5.1.0", "5.2.0", "9.9.9"}) rebuilt->add_row(Oidx(index));
    // Row addresses from before the clear, so reuse can be detected by pointer identity.
    std::set<const MibTableRow*> old;
    for (const auto& row : rebuilt->rows()) old.insert(row.second.get());
    MibTable::SpareRows spare;
    // This clear empties the table but moves its rows into spare instead of destroying them, as
    // the size checks below show.
    rebuilt->clear(spare);
    EXPECT_EQ(rebuilt->size(), 0) << c.what;
    EXPECT_EQ(spare.size(), 3u) << c.what;
    std::size_t reused = 0;
    for (const char* index : c.indexes) {
      MibTableRow* row = rebuilt->add_row(Oidx(index), spare);
      ASSERT_NE(row, nullptr) << c.what;
      EXPECT_EQ(row->get_index().get_printable(), index) << c.what;
      EXPECT_EQ(row, rebuilt->find_index(Oidx(index))) << c.what;
      // erase returns 1 only the first time an old address appears, so a row returned again for a
      // duplicate index is not counted twice.
      if (old.erase(row) != 0) ++reused;
    }
    EXPECT_EQ(indexes(*rebuilt), c.expected) << c.what;
    EXPECT_EQ(reused, c.reused) << c.what;
  }
}

// In place for a value of the same class; anything else is copied anew, so a
// subclass keeps its own syntax.
TEST(MibLeafTest, AssignValueOverwritesAValueOfTheSameClassInPlace) {
  struct Case {
    const char* what;
    SnmpSyntax* initial;
    std::unique_ptr<SnmpSyntax> assigned;
    bool inPlace;
  };
  // The same class is overwritten in place even when the new octets are longer; a different class,
  // including Opaque against OctetStr in either direction, gets a new copy.
  Case cases[] = {
      {"integer", new SnmpInt32(1), std::make_unique<SnmpInt32>(-7), true},
      {"counter64", new Counter64(1), std::make_unique<Counter64>(0x1234567890ull), true},
      {"octets", new OctetStr("before"), std::make_unique<OctetStr>("a longer text than before"), true},
      {"octets over an integer", new SnmpInt32(1), std::make_unique<OctetStr>("x"), false},
      {"opaque over octets", new OctetStr("x"), std::make_unique<Opaque>("y"), false},
      {"octets over opaque", new Opaque("x"), std::make_unique<OctetStr>("y"), false},
      {"gauge over counter64", new Counter64(1), std::make_unique<Gauge32>(5), false},
  };
  for (Case& c : cases) {
    MibLeaf leaf(Oidx("1.3.6.1.4.1.60000.1.1"), mib_read_only, c.initial);
    // The held value's address before assignment; comparing it afterwards tells an in-place
    // overwrite from a replacement.
    const SnmpSyntax* old = &leaf.get_value();
    leaf.assign_value(*c.assigned);
    EXPECT_TRUE(leaf.is_set()) << c.what;
    EXPECT_EQ(&leaf.get_value() == old, c.inPlace) << c.what;
    EXPECT_EQ(leaf.get_value().get_syntax(), c.assigned->get_syntax()) << c.what;
    EXPECT_TRUE(leaf.get_value().equals(*c.assigned)) << c.what;
  }
}

TEST(MibLeafTest, SetValueKeepsTheLow32BitsWhateverTheOldSyntax) {
  // A value given to the constructor does not count as set; only set_value below marks the leaf
  // set.
  MibLeaf leaf(Oidx("1.3.6.1.4.1.60000.1.1"), mib_read_only, new OctetStr("x"));
  EXPECT_FALSE(leaf.is_set());
  struct Case {
    long in;
    std::int32_t out;
  };
  std::vector<Case> cases = {{0, 0}, {-1, -1}, {2147483647L, 2147483647}, {-2147483647L - 1, -2147483647 - 1}};
  // Where long is wider than 32 bits (not on 64-bit Windows).
  if (sizeof(long) > 4) {
    // Written as long long so the literals compile where long is 32 bits. Traces: 2147483648 keeps
    // its low 32 bits as -2147483648, 4294967296 + 5 becomes 5, and -4294967297 becomes -1.
    const long long wide[][2] = {{2147483648LL, -2147483647LL - 1}, {4294967296LL + 5, 5}, {-4294967296LL - 1, -1}};
    for (const auto& w : wide) cases.push_back({static_cast<long>(w[0]), static_cast<std::int32_t>(w[1])});
  }
  for (const auto& c : cases) {
    // Each call replaces the value with an SnmpInt32, whatever syntax the leaf held before.
    leaf.set_value(c.in);
    ASSERT_EQ(leaf.get_value().get_syntax(), sNMP_SYNTAX_INT32);
    EXPECT_EQ(static_cast<const SnmpInt32&>(leaf.get_value()).value(), c.out) << c.in;
  }
  EXPECT_TRUE(leaf.is_set());
}

}  // namespace
