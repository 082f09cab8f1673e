#include "host_mib/rebuild_on_update_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_framework/mib.h"
#include "fake_clock.h"
#include "host_mib/table_rows.h"
#include "mib_test_support.h"

namespace zph_net {
namespace {

constexpr const char* kEntry = "1.3.6.1.4.1.60000.99.1";

// Rebuilds one row per source item: column 1 the name, column 2 a count,
// column 3 a Counter64 left unset for items that have none.
class CItemTable : public CRebuildOnUpdateTable {
 public:
  struct Item {
    std::string strName;
    long nCount;
    bool bHasTotal;
  };

  explicit CItemTable(MillisecondClock clock) : CRebuildOnUpdateTable(kEntry, &INTEGER_INDEX, 1000, std::move(clock)) {
    addReadOnlyColumns(*this, {ColumnSyntax::OctetString, ColumnSyntax::Integer, ColumnSyntax::Counter64});
  }

  std::vector<Item> source;
  int nRebuilds = 0;
  bool bLockedWhileRebuilding = true;

 protected:
  void rebuildRows() override {
    ++nRebuilds;
    bLockedWhileRebuilding = bLockedWhileRebuilding && is_held_by_caller() && size() == 0;
    for (const Item& item : source) {
      Agentpp::MibTableRow& row = *addNextRow(*this);
      replaceCell(row, 1, new Snmp_pp::OctetStr(item.strName.c_str()));
      setCell(row, 2, item.nCount);
      if (item.bHasTotal) replaceCell(row, 3, new Snmp_pp::Counter64(1ull << 40));
    }
  }
};

TEST(RebuildOnUpdateTable, RebuildsUnderItsLockAtMostOncePerInterval) {
  test::FakeClock clock(20000);
  CItemTable table(clock.source());
  table.source = {{"a", 1, true}, {"b", 2, false}, {"c", 3, true}};
  table.update(nullptr);
  EXPECT_EQ(test::rowsOf(table), (std::vector<std::string>{"1: a 1 1099511627776", "2: b 2 -", "3: c 3 1099511627776"}));

  table.source.erase(table.source.begin() + 1);
  clock.advance(999);
  table.update(nullptr);
  EXPECT_EQ(table.nRebuilds, 1);
  EXPECT_EQ(table.size(), 3);

  clock.advance(1);
  table.update(nullptr);
  EXPECT_EQ(table.nRebuilds, 2);
  EXPECT_EQ(test::rowsOf(table), (std::vector<std::string>{"1: a 1 1099511627776", "2: c 3 1099511627776"}))
      << "the rows after a vanished entry move up by one index";
  EXPECT_TRUE(table.bLockedWhileRebuilding);
  EXPECT_FALSE(table.is_held_by_caller());
}

TEST(RebuildOnUpdateTable, UnsetCellIsAbsentToGetAndGetNext) {
  test::FakeClock clock(20000);
  Agentpp::Mib mib;
  auto* pTable = new CItemTable(clock.source());
  pTable->source = {{"a", 1, false}, {"b", 2, true}};
  mib.add(pTable);

  auto serve = [&mib](unsigned char nType, const char* pszName) {
    Snmp_pp::Pdu pdu;
    pdu.type = nType;
    pdu.vbs.emplace_back(Snmp_pp::Oid(pszName));
    Agentpp::Request request(pdu, Agentpp::version2c);
    mib.serve(&request);
    return request.get_response_vb(0);
  };
  EXPECT_EQ(serve(Snmp_pp::sNMP_PDU_GET, "1.3.6.1.4.1.60000.99.1.3.1").get_syntax(),
            Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE);
  const Snmp_pp::Vb next = serve(Snmp_pp::sNMP_PDU_GETNEXT, "1.3.6.1.4.1.60000.99.1.2.2");
  EXPECT_EQ(next.get_oid().get_printable(), "1.3.6.1.4.1.60000.99.1.3.2");
  EXPECT_EQ(pTable->nRebuilds, 1);
}

}  // namespace
}  // namespace zph_net
