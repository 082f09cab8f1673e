// Rows of a table: the index proposal, one row per index, and indexes longer
// than the index description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_framework/mib_table.h"

namespace {

using namespace Agentpp;

const index_info kIntegerIndex[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
const index_info kOidIndex[] = {{sNMP_SYNTAX_OID, false, 1, 1}};

MibTable* two_column_table(const index_info* index) {
  auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), index, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr(""), value_mode_unset));
  return table;
}

std::vector<std::string> indexes(const MibTable& table) {
  std::vector<std::string> found;
  for (const auto& row : table.rows()) found.push_back(row.first.get_printable());
  return found;
}

TEST(MibTableTest, NextAvailableIndexCountsFromOneAfterClear) {
  std::unique_ptr<MibTable> table(two_column_table(kIntegerIndex));
  EXPECT_EQ(table->get_next_avail_index().get_printable(), "1");
  table->add_row(Oidx("7"));
  EXPECT_EQ(table->get_next_avail_index().get_printable(), "8");
  table->clear();
  for (int i = 0; i < 3; ++i) table->add_row(table->get_next_avail_index());
  EXPECT_EQ(indexes(*table), (std::vector<std::string>{"1", "2", "3"}));
}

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

TEST(MibLeafTest, SetValueKeepsTheLow32BitsWhateverTheOldSyntax) {
  MibLeaf leaf(Oidx("1.3.6.1.4.1.60000.1.1"), mib_read_only, new OctetStr("x"));
  EXPECT_FALSE(leaf.is_set());
  struct Case {
    long in;
    std::int32_t out;
  };
  std::vector<Case> cases = {{0, 0}, {-1, -1}, {2147483647L, 2147483647}, {-2147483647L - 1, -2147483647 - 1}};
  // Where long is wider than 32 bits (not on 64-bit Windows).
  if (sizeof(long) > 4) {
    const long long wide[][2] = {{2147483648LL, -2147483647LL - 1}, {4294967296LL + 5, 5}, {-4294967296LL - 1, -1}};
    for (const auto& w : wide) cases.push_back({static_cast<long>(w[0]), static_cast<std::int32_t>(w[1])});
  }
  for (const auto& c : cases) {
    leaf.set_value(c.in);
    ASSERT_EQ(leaf.get_value().get_syntax(), sNMP_SYNTAX_INT32);
    EXPECT_EQ(static_cast<const SnmpInt32&>(leaf.get_value()).value(), c.out) << c.in;
  }
  EXPECT_TRUE(leaf.is_set());
}

}  // namespace
