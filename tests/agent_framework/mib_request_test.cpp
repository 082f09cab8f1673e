// Get, get-next, get-bulk and set on a small MIB, for SNMPv1 and SNMPv2c.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"
#include "agent_framework/mib_table.h"
#include "mib_fixture.h"

namespace {

using namespace hp_test;
using Lines = std::vector<std::string>;

const index_info kIntegerIndex[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
const index_info kOidIndex[] = {{sNMP_SYNTAX_OID, false, 1, 1}};

MibLeaf* column(std::uint32_t number, SnmpSyntax* prototype, mib_access access = mib_read_only) {
  return new MibLeaf(Oidx::from_subid(number), access, prototype, value_mode_unset);
}

// system-like scalars with ".0", own scalars without it, an integer-indexed
// table with an unset cell and a Counter64 column, an empty table, a table
// with three-part indexes, and an object outside the view.
class MibRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* system = new MibGroup(Oidx("1.3.6.1.2.1.1"));
    system->add(new MibLeaf(Oidx("1.3.6.1.2.1.1.1.0"), mib_read_only, new OctetStr("desc")));
    system->add(new DisplayStringLeaf(Oidx("1.3.6.1.2.1.1.4.0"), mib_read_write, new OctetStr("")));
    system->add(new IntegerRangeLeaf(Oidx("1.3.6.1.2.1.1.7.0"), mib_read_write, new SnmpInt32(2), 1, 2));
    harness.mib.add(system);

    auto* own = new MibGroup(Oidx("1.3.6.1.4.1.60000.1"));
    own->add(new MibLeaf(Oidx("1.3.6.1.4.1.60000.1.1"), mib_read_only, new SnmpInt32(0)));
    own->add(new MibLeaf(Oidx("1.3.6.1.4.1.60000.1.2"), mib_read_only, new Counter64(7)));
    harness.mib.add(own);

    auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), kIntegerIndex, 1);
    table->add_col(column(1, new SnmpInt32(0)));
    table->add_col(column(2, new OctetStr("")));
    table->add_col(column(3, new Counter64(0)));
    for (int i = 0; i < 2; ++i) {
      MibTableRow* row = table->add_row(table->get_next_avail_index());
      row->get_nth(0)->set_value(static_cast<long>(row->get_index().last()));
      if (i == 0) row->get_nth(1)->replace_value(new OctetStr("a"));
      row->get_nth(2)->replace_value(new Counter64(5));
    }
    harness.mib.add(table);

    auto* empty = new MibTable(Oidx("1.3.6.1.4.1.60000.5.1"), kIntegerIndex, 1);
    empty->add_col(column(1, new SnmpInt32(0)));
    harness.mib.add(empty);

    auto* processes = new MibTable(Oidx("1.3.6.1.4.1.60000.6.7"), kOidIndex, 1);
    processes->add_col(column(1, new OctetStr("")));
    for (const char* index : {"4000000000.1.0", "7.3.1", "7.3.0", "7.20.0"}) {
      processes->add_row(Oidx(index))->get_nth(0)->replace_value(new OctetStr(index));
    }
    harness.mib.add(processes);

    harness.mib.add(new MibLeaf(Oidx("1.3.6.1.6.3.1.1.0"), mib_read_only, new SnmpInt32(9)));
  }

  Lines walk(int version) {
    Lines seen;
    Oid next("1.3");
    for (int guard = 0; guard < 100; ++guard) {
      Pdu response = harness.ask(make_pdu(sNMP_PDU_GETNEXT, {next.get_printable().c_str()}), version);
      if (response.error_status != 0 || response.vbs[0].get_syntax() == sNMP_SYNTAX_ENDOFMIBVIEW) break;
      EXPECT_LT(next, response.vbs[0].get_oid());
      next = response.vbs[0].get_oid();
      seen.push_back(render(response.vbs[0]));
    }
    return seen;
  }

  MibHarness harness;
};

struct Case {
  const char* name;
  int version;
  unsigned char type;
  std::vector<const char*> oids;
  std::int32_t error_status;
  std::int32_t error_index;
  Lines expected;
};

Pdu pdu_of(const Case& c) {
  Pdu pdu;
  pdu.type = c.type;
  for (const char* oid : c.oids) pdu.vbs.emplace_back(Oid(oid));
  return pdu;
}

TEST_F(MibRequestTest, GetAndGetNextFollowTheOutcomeTable) {
  const int v1 = Snmp_pp::version1;
  const int v2 = Snmp_pp::version2c;
  const unsigned char get = sNMP_PDU_GET;
  const unsigned char next = sNMP_PDU_GETNEXT;
  const std::vector<Case> cases = {
      {"scalar with .0", v2, get, {"1.3.6.1.2.1.1.1.0"}, 0, 0, {"1.3.6.1.2.1.1.1.0 = desc"}},
      {"own scalar never set answers its start value", v2, get, {"1.3.6.1.4.1.60000.1.1"}, 0, 0,
       {"1.3.6.1.4.1.60000.1.1 = 0"}},
      {"own scalar plus .0", v2, get, {"1.3.6.1.4.1.60000.1.1.0"}, 0, 0,
       {"1.3.6.1.4.1.60000.1.1.0 = noSuchInstance"}},
      {"group OID", v2, get, {"1.3.6.1.4.1.60000.1"}, 0, 0, {"1.3.6.1.4.1.60000.1 = noSuchObject"}},
      {"nothing registered", v2, get, {"1.3.6.1.2.1.1.9.0"}, 0, 0, {"1.3.6.1.2.1.1.9.0 = noSuchObject"}},
      {"unset cell", v2, get, {"1.3.6.1.4.1.60000.4.1.2.2"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.2.2 = noSuchInstance"}},
      {"absent row", v2, get, {"1.3.6.1.4.1.60000.4.1.1.9"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.1.9 = noSuchInstance"}},
      {"unknown column", v2, get, {"1.3.6.1.4.1.60000.4.1.9.1"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.9.1 = noSuchObject"}},
      {"outside the view", v2, get, {"1.3.6.1.6.3.1.1.0"}, 0, 0, {"1.3.6.1.6.3.1.1.0 = noSuchObject"}},
      {"several variables in order", v2, get, {"1.3.6.1.4.1.60000.4.1.1.2", "1.3.6.1.4.1.60000.1.9"}, 0, 0,
       {"1.3.6.1.4.1.60000.4.1.1.2 = 2", "1.3.6.1.4.1.60000.1.9 = noSuchObject"}},
      {"v1 value", v1, get, {"1.3.6.1.2.1.1.1.0"}, 0, 0, {"1.3.6.1.2.1.1.1.0 = desc"}},
      {"v1 exception is noSuchName on the first one", v1, get,
       {"1.3.6.1.2.1.1.1.0", "1.3.6.1.4.1.60000.4.1.2.2", "1.3.6.1.6.3.1.1.0"}, 2, 2,
       {"1.3.6.1.2.1.1.1.0 = NULL", "1.3.6.1.4.1.60000.4.1.2.2 = NULL", "1.3.6.1.6.3.1.1.0 = NULL"}},
      {"v1 Counter64 is noSuchName", v1, get, {"1.3.6.1.4.1.60000.1.2"}, 2, 1, {"1.3.6.1.4.1.60000.1.2 = NULL"}},
      {"next into a group", v2, next, {"1.3.6.1.4.1.60000.1"}, 0, 0, {"1.3.6.1.4.1.60000.1.1 = 0"}},
      {"next from a scalar plus .0", v2, next, {"1.3.6.1.4.1.60000.1.1.0"}, 0, 0, {"1.3.6.1.4.1.60000.1.2 = 7"}},
      {"next from the entry OID", v2, next, {"1.3.6.1.4.1.60000.4.1"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.1.1 = 1"}},
      {"next from before the first column", v2, next, {"1.3.6.1.4.1.60000.4.1.0.7"}, 0, 0,
       {"1.3.6.1.4.1.60000.4.1.1.1 = 1"}},
      {"next from a column OID", v2, next, {"1.3.6.1.4.1.60000.4.1.2"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.2.1 = a"}},
      {"next from inside a row's index", v2, next, {"1.3.6.1.4.1.60000.4.1.1.1.5"}, 0, 0,
       {"1.3.6.1.4.1.60000.4.1.1.2 = 2"}},
      {"next from past the last column", v2, next, {"1.3.6.1.4.1.60000.4.1.9"}, 0, 0,
       {"1.3.6.1.4.1.60000.6.7.1.7.3.0 = 7.3.0"}},
      {"next skips an unset cell", v2, next, {"1.3.6.1.4.1.60000.4.1.2.1"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.3.1 = 5"}},
      {"next from a column's last row", v2, next, {"1.3.6.1.4.1.60000.4.1.1.2"}, 0, 0,
       {"1.3.6.1.4.1.60000.4.1.2.1 = a"}},
      {"v1 next skips Counter64", v1, next, {"1.3.6.1.4.1.60000.1.1"}, 0, 0, {"1.3.6.1.4.1.60000.4.1.1.1 = 1"}},
      {"v1 next skips a Counter64 column", v1, next, {"1.3.6.1.4.1.60000.4.1.2.1"}, 0, 0,
       {"1.3.6.1.4.1.60000.6.7.1.7.3.0 = 7.3.0"}},
      {"next passes over objects outside the view", v2, next, {"1.3.6.1.5"}, 0, 0, {"1.3.6.1.5 = endOfMibView"}},
      {"v1 next past the end", v1, next, {"1.3.6.1.5"}, 2, 1, {"1.3.6.1.5 = NULL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pdu response = harness.ask(pdu_of(c), c.version);
    EXPECT_EQ(response.type, sNMP_PDU_RESPONSE);
    EXPECT_EQ(response.error_status, c.error_status);
    EXPECT_EQ(response.error_index, c.error_index);
    EXPECT_EQ(render(response), c.expected);
  }
}

TEST_F(MibRequestTest, WalkVisitsSetInstancesInOrderAndSkipsCounter64ForV1) {
  const Lines v2 = {
      "1.3.6.1.2.1.1.1.0 = desc",
      "1.3.6.1.2.1.1.4.0 = ",
      "1.3.6.1.2.1.1.7.0 = 2",
      "1.3.6.1.4.1.60000.1.1 = 0",
      "1.3.6.1.4.1.60000.1.2 = 7",
      "1.3.6.1.4.1.60000.4.1.1.1 = 1",
      "1.3.6.1.4.1.60000.4.1.1.2 = 2",
      "1.3.6.1.4.1.60000.4.1.2.1 = a",
      "1.3.6.1.4.1.60000.4.1.3.1 = 5",
      "1.3.6.1.4.1.60000.4.1.3.2 = 5",
      "1.3.6.1.4.1.60000.6.7.1.7.3.0 = 7.3.0",
      "1.3.6.1.4.1.60000.6.7.1.7.3.1 = 7.3.1",
      "1.3.6.1.4.1.60000.6.7.1.7.20.0 = 7.20.0",
      "1.3.6.1.4.1.60000.6.7.1.4000000000.1.0 = 4000000000.1.0",
  };
  EXPECT_EQ(walk(Snmp_pp::version2c), v2);
  Lines v1;
  for (const auto& line : v2) {
    if (line.find("60000.1.2 ") == std::string::npos && line.find("60000.4.1.3.") == std::string::npos) {
      v1.push_back(line);
    }
  }
  EXPECT_EQ(walk(Snmp_pp::version1), v1);
}

TEST_F(MibRequestTest, GetBulkRepeatsPerColumnAndKeepsEndOfMibView) {
  Pdu response = harness.ask(
      make_bulk(1, 3, {"1.3.6.1.2.1.1.1.0", "1.3.6.1.4.1.60000.4.1.1", "1.3.6.1.4.1.60000.6.7.1.7.20"}));
  EXPECT_EQ(response.error_status, 0);
  const Lines expected = {
      "1.3.6.1.2.1.1.4.0 = ",
      "1.3.6.1.4.1.60000.4.1.1.1 = 1",
      "1.3.6.1.4.1.60000.6.7.1.7.20.0 = 7.20.0",
      "1.3.6.1.4.1.60000.4.1.1.2 = 2",
      "1.3.6.1.4.1.60000.6.7.1.4000000000.1.0 = 4000000000.1.0",
      "1.3.6.1.4.1.60000.4.1.2.1 = a",
      "1.3.6.1.4.1.60000.6.7.1.4000000000.1.0 = endOfMibView",
  };
  EXPECT_EQ(render(response), expected);
}

TEST_F(MibRequestTest, GetBulkGoesOnPastTheEndOfATableAndAnEmptyOne) {
  Pdu response = harness.ask(make_bulk(0, 4, {"1.3.6.1.4.1.60000.4.1.3.1"}));
  const Lines expected = {
      "1.3.6.1.4.1.60000.4.1.3.2 = 5",
      "1.3.6.1.4.1.60000.6.7.1.7.3.0 = 7.3.0",
      "1.3.6.1.4.1.60000.6.7.1.7.3.1 = 7.3.1",
      "1.3.6.1.4.1.60000.6.7.1.7.20.0 = 7.20.0",
  };
  EXPECT_EQ(render(response), expected);
}

TEST_F(MibRequestTest, GetBulkStopsAfterARoundThatIsAllEndOfMibView) {
  Pdu response = harness.ask(make_bulk(0, 50, {"1.3.6.1.4.1.60000.6.7.1.7.20.0"}));
  const Lines expected = {
      "1.3.6.1.4.1.60000.6.7.1.4000000000.1.0 = 4000000000.1.0",
      "1.3.6.1.4.1.60000.6.7.1.4000000000.1.0 = endOfMibView",
  };
  EXPECT_EQ(render(response), expected);
}

TEST_F(MibRequestTest, GetBulkIsCutToTheRoomInsteadOfTooBig) {
  Request* req = make_request(make_bulk(0, 1000, {"1.3"}));
  req->set_vb_budget(100);
  harness.mib.serve(req);
  delete req;
  Pdu response = harness.responses.last();
  EXPECT_EQ(response.error_status, 0);
  ASSERT_GT(response.vbs.size(), 2u);
  EXPECT_LT(response.vbs.size(), 8u);
  EXPECT_EQ(render(response.vbs[0]), "1.3.6.1.2.1.1.1.0 = desc");
}

TEST_F(MibRequestTest, GetBulkWhoseFirstBindingDoesNotFitAnswersTooBig) {
  Request* req = make_request(make_bulk(1, 10, {"1.3", "1.3"}));
  req->set_vb_budget(10);
  harness.mib.serve(req);
  delete req;
  Pdu response = harness.responses.last();
  EXPECT_EQ(response.error_status, SNMP_ERROR_TOO_BIG);
  EXPECT_EQ(response.error_index, 0);
  EXPECT_TRUE(response.vbs.empty());
}

TEST_F(MibRequestTest, GetBulkWithNegativeFieldsAnswersNothingRepeated) {
  Pdu response = harness.ask(make_bulk(-5, -1, {"1.3.6.1.2.1.1.1.0"}));
  EXPECT_EQ(response.error_status, 0);
  EXPECT_TRUE(response.vbs.empty());
}

// Get-next goes on from the row that answered before; rows added or
// deleted between the steps of a walk show as a fresh search would find them.
MibTable* make_walk_table() {
  auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.6.7"), kOidIndex, 1);
  table->add_col(column(1, new OctetStr("")));
  table->add_col(column(2, new SnmpInt32(0)));
  return table;
}

void fill_walk_row(MibTableRow* row, const char* index) {
  row->get_nth(0)->replace_value(new OctetStr(index));
  row->get_nth(1)->set_value(7);
}

TEST(MibTableWalkTest, GetNextSeesRowsAddedOrDeletedBetweenSteps) {
  MibHarness harness;
  MibTable* table = make_walk_table();
  auto add_row = [table](const char* index) { fill_walk_row(table->add_row(Oidx(index)), index); };
  for (const char* index : {"1.5", "3.1", "9.2"}) add_row(index);
  harness.mib.add(table);

  struct Step {
    const char* name;
    std::function<void()> change;
    const char* asked;
    const char* expected;
  };
  const std::vector<Step> steps = {
      {"first step", [] {}, "1.3.6.1.4.1.60000.6.7.1.1.5", "1.3.6.1.4.1.60000.6.7.1.3.1 = 3.1"},
      {"a row whose index extends the last answer's", [&] { add_row("3.1.0"); }, "1.3.6.1.4.1.60000.6.7.1.3.1",
       "1.3.6.1.4.1.60000.6.7.1.3.1.0 = 3.1.0"},
      {"every row replaced", [&] { table->clear(); for (const char* index : {"2", "4"}) add_row(index); },
       "1.3.6.1.4.1.60000.6.7.1.3.1.0", "1.3.6.1.4.1.60000.6.7.1.4 = 4"},
      {"past the last row into the next column", [] {}, "1.3.6.1.4.1.60000.6.7.1.4",
       "1.3.6.1.4.1.60000.6.7.2.2 = 7"},
      {"a row before the last answer's", [&] { add_row("1"); }, "1.3.6.1.4.1.60000.6.7.2.2",
       "1.3.6.1.4.1.60000.6.7.2.4 = 7"},
      {"the same name again after a row between", [&] { add_row("3"); }, "1.3.6.1.4.1.60000.6.7.2.2",
       "1.3.6.1.4.1.60000.6.7.2.3 = 7"},
      {"past the last cell", [] {}, "1.3.6.1.4.1.60000.6.7.2.4", "1.3.6.1.4.1.60000.6.7.2.4 = endOfMibView"},
      {"everything deleted", [&] { table->clear(); }, "1.3.6.1.4.1.60000.6.7.1.1",
       "1.3.6.1.4.1.60000.6.7.1.1 = endOfMibView"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(render(harness.ask(make_pdu(sNMP_PDU_GETNEXT, {step.asked}))), Lines{step.expected});
  }
}

// A rebuild that moves the rows out and reuses fewer of them (the process
// table's rescan) leaves no trace of the row that answered before.
TEST(MibTableWalkTest, GetNextAfterARebuildFromSpareRowsSearchesTheNewRows) {
  MibHarness harness;
  MibTable* table = make_walk_table();
  for (const char* index : {"1.5", "3.1", "9.2"}) fill_walk_row(table->add_row(Oidx(index)), index);
  harness.mib.add(table);
  ASSERT_EQ(render(harness.ask(make_pdu(sNMP_PDU_GETNEXT, {"1.3.6.1.4.1.60000.6.7.1.1.5"}))),
            Lines{"1.3.6.1.4.1.60000.6.7.1.3.1 = 3.1"});
  {
    MibTable::SpareRows spare;
    table->clear(spare);
    fill_walk_row(table->add_row(Oidx("2"), spare), "2");
  }
  EXPECT_EQ(render(harness.ask(make_pdu(sNMP_PDU_GETNEXT, {"1.3.6.1.4.1.60000.6.7.1.3.1"}))),
            Lines{"1.3.6.1.4.1.60000.6.7.2.2 = 7"});
}

struct SetCase {
  const char* name;
  int version;
  std::vector<std::pair<const char*, const SnmpSyntax*>> bindings;
  std::int32_t error_status;
  std::int32_t error_index;
};

TEST_F(MibRequestTest, SetChecksEveryBindingBeforeStoringAny) {
  const OctetStr contact("ops@example.org");
  const OctetStr too_long(std::string(256, 'x'));
  const SnmpInt32 number(1);
  const SnmpInt32 out_of_range(3);
  const int v1 = Snmp_pp::version1;
  const int v2 = Snmp_pp::version2c;
  const std::vector<SetCase> cases = {
      {"read-only scalar", v2, {{"1.3.6.1.2.1.1.1.0", &contact}}, SNMP_ERROR_NOT_WRITEABLE, 1},
      {"read-only own scalar", v2, {{"1.3.6.1.4.1.60000.1.1", &number}}, SNMP_ERROR_NOT_WRITEABLE, 1},
      {"read-only table cell", v2, {{"1.3.6.1.4.1.60000.4.1.1.1", &number}}, SNMP_ERROR_NOT_WRITEABLE, 1},
      {"nothing registered", v2, {{"1.3.6.1.2.1.1.9.0", &number}}, SNMP_ERROR_NOT_WRITEABLE, 1},
      {"instance below a scalar", v2, {{"1.3.6.1.2.1.1.4.0.1", &contact}}, SNMP_ERROR_NOT_WRITEABLE, 1},
      {"outside the view", v2, {{"1.3.6.1.6.3.1.1.0", &number}}, SNMP_ERROR_NO_ACCESS, 1},
      {"wrong type", v2, {{"1.3.6.1.2.1.1.4.0", &number}}, SNMP_ERROR_WRONG_TYPE, 1},
      {"too long", v2, {{"1.3.6.1.2.1.1.4.0", &too_long}}, SNMP_ERROR_WRONG_LENGTH, 1},
      {"out of range", v2, {{"1.3.6.1.2.1.1.7.0", &out_of_range}}, SNMP_ERROR_WRONG_VALUE, 1},
      {"second binding fails, first not stored", v2,
       {{"1.3.6.1.2.1.1.4.0", &contact}, {"1.3.6.1.2.1.1.1.0", &contact}}, SNMP_ERROR_NOT_WRITEABLE, 2},
      {"v1 notWritable", v1, {{"1.3.6.1.2.1.1.1.0", &contact}}, SNMP_ERROR_NO_SUCH_NAME, 1},
      {"v1 wrongLength", v1, {{"1.3.6.1.2.1.1.4.0", &too_long}}, SNMP_ERROR_BAD_VALUE, 1},
      {"v1 wrongValue", v1, {{"1.3.6.1.2.1.1.7.0", &out_of_range}}, SNMP_ERROR_BAD_VALUE, 1},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Pdu request = make_set(c.bindings);
    Pdu response = harness.ask(request, c.version);
    EXPECT_EQ(response.error_status, c.error_status);
    EXPECT_EQ(response.error_index, c.error_index);
    EXPECT_EQ(render(response), render(request));
  }
  Pdu unchanged = harness.ask(make_pdu(sNMP_PDU_GET, {"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.7.0"}));
  EXPECT_EQ(render(unchanged), (Lines{"1.3.6.1.2.1.1.4.0 = ", "1.3.6.1.2.1.1.7.0 = 2"}));
}

TEST_F(MibRequestTest, SetStoresEveryBindingAndEchoesThem) {
  const OctetStr contact("ops@example.org");
  const SnmpInt32 enabled(1);
  const Pdu request = make_set({{"1.3.6.1.2.1.1.4.0", &contact}, {"1.3.6.1.2.1.1.7.0", &enabled}});
  Pdu response = harness.ask(request);
  EXPECT_EQ(response.error_status, 0);
  EXPECT_EQ(render(response), render(request));
  Pdu stored = harness.ask(make_pdu(sNMP_PDU_GET, {"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.7.0"}));
  EXPECT_EQ(render(stored), (Lines{"1.3.6.1.2.1.1.4.0 = ops@example.org", "1.3.6.1.2.1.1.7.0 = 1"}));
}

}  // namespace
