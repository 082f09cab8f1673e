#include "host_mib/process_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_mib/process_text.h"
#include "log_capture.h"
#include "mib_test_support.h"

namespace zph_net {
namespace {

using hp::sysinfo::fake::procState;
using test::callsOf;
using test::printed;

constexpr const char* kTable = "1.3.6.1.4.1.60000.6.7";
constexpr const char* kCountOids[] = {"1.3.6.1.4.1.60000.6.1", "1.3.6.1.4.1.60000.6.2", "1.3.6.1.4.1.60000.6.3",
                                      "1.3.6.1.4.1.60000.6.4", "1.3.6.1.4.1.60000.6.5", "1.3.6.1.4.1.60000.6.6"};
constexpr std::uint32_t kCrcOf123456789 = 0xCBF43926u;

// One row as a manager would read it: index, then the eight columns.
struct Row {
  std::string strIndex;
  std::vector<std::string> cells;

  bool operator==(const Row& other) const { return strIndex == other.strIndex && cells == other.cells; }
};

void PrintTo(const Row& row, std::ostream* pOut) {
  *pOut << row.strIndex << " {";
  for (const std::string& strCell : row.cells) *pOut << " \"" << strCell << "\"";
  *pOut << " }";
}

struct ScriptedProcess {
  sigar_pid_t nPid;
  std::string strName;
  char cState;
  std::vector<std::string> args;
};

class ProcessGroupTest : public ::testing::Test {
 protected:
  void makeGroup(const std::set<std::string>& whiteList) {
    m_pGroup.reset(new test::OwnedGroup<CProcessGroup>(new CProcessGroup(whiteList)));
  }
  CProcessGroup::CTabByCrc32& table() {
    return static_cast<CProcessGroup::CTabByCrc32&>(m_pGroup->object(kTable));
  }

  void addProcess(const ScriptedProcess& wanted) {
    auto script = m_host.edit();
    auto& process = script->process(wanted.nPid);
    process.state.always(procState(wanted.strName, wanted.cState));
    process.args.always(wanted.args);
  }

  std::vector<Row> rows() { return rowsOf(table()); }

  // Rows in the table's order, read under the table's lock.
  static std::vector<Row> rowsOf(CProcessGroup::CTabByCrc32& table) {
    Agentpp::ThreadSynchronize sync(table);
    std::vector<Row> rows;
    for (const auto& entry : table.rows()) {
      Row row{entry.first.get_printable(), {}};
      for (int n = 0; n < entry.second->size(); ++n) {
        const Agentpp::MibLeaf* pCell = entry.second->get_nth(n);
        row.cells.push_back(pCell->is_set() ? pCell->get_value().get_printable() : "unset");
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Total, idle, running, sleeping, stopped, zombie.
  std::vector<std::string> counts() {
    std::vector<std::string> values;
    for (const char* pszOid : kCountOids) values.push_back(printed(test::getFrom(m_pGroup->object(pszOid), pszOid)));
    return values;
  }
  // The pid column of every row, in table order.
  std::vector<std::string> pids() {
    std::vector<std::string> values;
    for (const Row& row : rows()) values.push_back(row.cells[2]);
    return values;
  }

  test::ScriptedHost m_host;
  test::LogCapture m_log;
  std::unique_ptr<test::OwnedGroup<CProcessGroup>> m_pGroup;
};

std::string index(std::uint32_t c1, std::uint32_t c2, std::uint32_t n) {
  return std::to_string(c1) + "." + std::to_string(c2) + "." + std::to_string(n);
}

TEST_F(ProcessGroupTest, ObjectsSitUnderTheGroupInOidOrder) {
  makeGroup({});
  std::vector<std::string> keys;
  for (Agentpp::MibEntry* pObject : (*m_pGroup)->objects()) keys.push_back(pObject->key().get_printable());
  EXPECT_EQ((*m_pGroup)->key().get_printable(), "1.3.6.1.4.1.60000.6");
  EXPECT_EQ(keys, (std::vector<std::string>{kCountOids[0], kCountOids[1], kCountOids[2], kCountOids[3],
                                            kCountOids[4], kCountOids[5], kTable}));
  EXPECT_EQ(table().column_count(), 8);
}

TEST_F(ProcessGroupTest, RowHoldsEveryColumnOfTheProcess) {
  makeGroup({});
  addProcess({0x180000001ull, "a-name-longer-than-fifteen", 'R', {"/bin/prog", "123456789"}});
  {
    auto script = m_host.edit();
    auto& process = script->process(0x180000001ull);
    process.cpu.always(sigar_proc_cpu_t{1700000000123ull, 5, 6, 11, 2.4567891});
    process.mem.always(sigar_proc_mem_t{8589934592ull, 1572864});
  }
  (*m_pGroup)->updateProcesses();
  boost::crc_32_type crc;
  const std::string strName = "a-name-longer-than-fifteen";
  const std::uint32_t nNameCrc = crc32Of(crc, strName.data(), strName.size());
  EXPECT_EQ(rows(), (std::vector<Row>{{index(nNameCrc, kCrcOf123456789, 0),
                                       {"a-name-longer-than-fifteen", "123456789", "-2147483647", "82",
                                        "1700000000123", "245678", "2", "8192"}}}));
}

TEST_F(ProcessGroupTest, IndexIsNameCrcArgumentCrcAndSerial) {
  makeGroup({});
  addProcess({10, "123456789", 'S', {"123456789", "123456789"}});  // c1 = c2 = check value
  addProcess({11, "123456789", 'S', {"123456789"}});               // no arguments: c2 = 0
  addProcess({12, "123456789", 'S', {}});                          // empty vector: c2 = 0
  addProcess({13, "123456789", 'S', {"other", "123456789"}});      // the program is left out
  (*m_pGroup)->updateProcesses();
  std::vector<std::string> indexes;
  for (const Row& row : rows()) indexes.push_back(row.strIndex + " pid " + row.cells[2]);
  EXPECT_EQ(indexes, (std::vector<std::string>{index(kCrcOf123456789, 0, 0) + " pid 11",
                                               index(kCrcOf123456789, 0, 1) + " pid 12",
                                               index(kCrcOf123456789, kCrcOf123456789, 0) + " pid 10",
                                               index(kCrcOf123456789, kCrcOf123456789, 1) + " pid 13"}));
}

TEST_F(ProcessGroupTest, LongArgumentTextIsPublishedCutButIndexedWhole) {
  makeGroup({});
  const std::string strArgument(70000, 'x');
  addProcess({10, "prog", 'S', {"prog", strArgument}});
  (*m_pGroup)->updateProcesses();
  boost::crc_32_type crc;
  const std::uint32_t nNameCrc = crc32Of(crc, "prog", 4);
  const std::uint32_t nArgsCrc = crc32Of(crc, strArgument.data(), strArgument.size());
  const std::vector<Row> table = rows();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].strIndex, index(nNameCrc, nArgsCrc, 0));
  EXPECT_EQ(table[0].cells[1], std::string(PROC_ARGS_PUBLISHED_MAX, 'x'));
}

TEST_F(ProcessGroupTest, SurvivorOfTwoEqualProcessesMovesToSerialZero) {
  makeGroup({});
  addProcess({200, "sleep", 'S', {"sleep", "100"}});
  addProcess({100, "sleep", 'S', {"sleep", "100"}});
  (*m_pGroup)->updateProcesses();
  EXPECT_EQ(pids(), (std::vector<std::string>{"200", "100"}));  // n 0 and 1 in the list's order
  const std::string strFirst = rows()[0].strIndex;
  EXPECT_EQ(strFirst.substr(strFirst.size() - 2), ".0");

  m_host.edit()->removeProcess(200);
  (*m_pGroup)->updateProcesses();
  const std::vector<Row> after = rows();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].strIndex, strFirst);
  EXPECT_EQ(after[0].cells[2], "100");
}

TEST_F(ProcessGroupTest, CountsByStateWithOtherStatesInTheTotalOnly) {
  makeGroup({});
  const char states[] = {'R', 'S', 'S', 'I', 'T', 'Z', 'D', 'S'};
  sigar_pid_t nPid = 1;
  for (char cState : states) addProcess({nPid++, "p" + std::to_string(nPid), cState, {}});
  (*m_pGroup)->updateProcesses();
  EXPECT_EQ(counts(), (std::vector<std::string>{"8", "1", "1", "3", "1", "1"}));
  EXPECT_EQ(rows().size(), 8u);
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"1 Invalid process state value: (68)"}));
  std::vector<std::string> stateCells;
  for (const Row& row : rows()) stateCells.push_back(row.cells[3]);
  EXPECT_EQ(std::count(stateCells.begin(), stateCells.end(), "68"), 1);
}

// One detail query of pid 7 fails; the other process is unaffected.
struct DetailFailure {
  const char* pszName;
  hp::sysinfo::fake::Call query;
  std::vector<std::string> pid7Cells;  // args, start time, CPU, resident, size; empty: no row
  std::string strLogLine;
};

TEST(ProcessGroupFailures, EachFailedDetailQueryLeavesOnlyItsDetailOut) {
  using hp::sysinfo::fake::Call;
  const DetailFailure cases[] = {
      {"state", Call::ProcStateGet, {}, "7 sigar_proc_state_get(): (13)"},
      {"arguments", Call::ProcArgsGet, {"", "1000", "50000", "1", "2"}, "7 sigar_proc_args_get(): (13)"},
      {"cpu", Call::ProcCpuGet, {"-x", "0", "0", "1", "2"}, "7 sigar_proc_cpu_get(): (13)"},
      {"memory", Call::ProcMemGet, {"-x", "1000", "50000", "0", "0"}, "7 sigar_proc_mem_get(): (13)"},
  };
  for (const DetailFailure& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedHost host;
    test::LogCapture log;
    test::OwnedGroup<CProcessGroup> group(new CProcessGroup({}));
    for (sigar_pid_t nPid : {7, 8}) {
      auto script = host.edit();
      auto& process = script->process(nPid);
      process.state.always(procState("prog", 'R'));
      process.args.always({"prog", "-x"});
      process.cpu.always(sigar_proc_cpu_t{1000, 1, 1, 2, 0.5});
      process.mem.always(sigar_proc_mem_t{2 << 20, 1 << 20});
    }
    {
      auto script = host.edit();
      auto& process = script->process(7);
      switch (c.query) {
        case Call::ProcStateGet: process.state.alwaysFail(EACCES); break;
        case Call::ProcArgsGet: process.args.alwaysFail(EACCES); break;
        case Call::ProcCpuGet: process.cpu.alwaysFail(EACCES); break;
        default: process.mem.alwaysFail(EACCES); break;
      }
    }
    group->updateProcesses();

    auto& table = static_cast<CProcessGroup::CTabByCrc32&>(group.object(kTable));
    std::vector<std::string> pid7Cells;
    int nRows = 0;
    for (const auto& entry : table.rows()) {
      ++nRows;
      if (entry.second->get_nth(2)->get_value().get_printable() != "7") continue;
      for (int n : {1, 4, 5, 6, 7}) pid7Cells.push_back(entry.second->get_nth(n)->get_value().get_printable());
      if (c.query == Call::ProcArgsGet) {
        EXPECT_EQ(entry.first[1], 0u) << "empty argument text has CRC 0";
      }
    }
    EXPECT_EQ(pid7Cells, c.pid7Cells);
    EXPECT_EQ(nRows, c.pid7Cells.empty() ? 1 : 2);
    const char* pszTotal = kCountOids[0];
    EXPECT_EQ(printed(test::getFrom(group.object(pszTotal), pszTotal)), std::to_string(nRows));
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.strLogLine});
    EXPECT_EQ(callsOf(Call::ProcArgsDestroy), callsOf(Call::ProcArgsGet)) << "arguments released every time";
  }
}

TEST_F(ProcessGroupTest, FailedListQueryEmptiesTableAndCountsUntilTheNextGoodScan) {
  makeGroup({});
  addProcess({1, "init", 'S', {"init"}});
  addProcess({2, "sshd", 'R', {"sshd", "-D"}});
  (*m_pGroup)->updateProcesses();
  ASSERT_EQ(counts(), (std::vector<std::string>{"2", "0", "1", "1", "0", "0"}));

  m_host.edit()->procList.nextFail(ENOMEM);
  (*m_pGroup)->updateProcesses();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(counts(), (std::vector<std::string>{"0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"1 sigar_proc_list_get(): (12)"}));
  EXPECT_EQ(callsOf(test::Call::ProcListDestroy), 2u) << "the list is released after the failed query too";
  EXPECT_EQ(callsOf(test::Call::ProcStateGet), 2u);

  (*m_pGroup)->updateProcesses();
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(counts(), (std::vector<std::string>{"2", "0", "1", "1", "0", "0"}));
}

// A scan reuses the rows of the scan before: whatever changed between the
// two, the table must be the one a group scanning for the first time builds.
TEST_F(ProcessGroupTest, RescanBuildsTheTableOfAFirstScan) {
  makeGroup({});
  enum class Change { None, RemoveTwoAddOne, AlterDetails, AddMany, RemoveMost, FailDetails };
  struct Step {
    const char* pszWhat;
    Change change;
  };
  const Step steps[] = {
      {"first scan", Change::None},
      {"a process gone, one new", Change::RemoveTwoAddOne},
      {"names, arguments, states and figures changed", Change::AlterDetails},
      {"more rows than the scan before", Change::AddMany},
      {"fewer rows than the scan before", Change::RemoveMost},
      {"detail queries failing", Change::FailDetails},
  };
  for (sigar_pid_t nPid = 1; nPid <= 5; ++nPid) {
    addProcess({nPid, "p" + std::to_string(nPid % 3), 'S', {"p", "--long-option-" + std::to_string(nPid)}});
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(step.pszWhat);
    {
      auto script = m_host.edit();
      switch (step.change) {
        case Change::None: break;
        case Change::RemoveTwoAddOne:
          script->removeProcess(2);
          script->removeProcess(5);
          script->process(9).state.always(procState("newcomer", 'R'));
          break;
        case Change::AlterDetails:
          script->process(1).state.always(procState("renamed-to-a-long-name", 'T'));
          script->process(3).args.always({"p"});
          script->process(4).cpu.always(sigar_proc_cpu_t{1700000000000ull, 1, 2, 3, 0.25});
          script->process(4).mem.always(sigar_proc_mem_t{3u << 20, 1u << 20});
          break;
        case Change::AddMany:
          for (sigar_pid_t nPid = 20; nPid < 40; ++nPid) {
            script->process(nPid).state.always(procState("many", nPid % 2 == 0 ? 'S' : 'R'));
            script->process(nPid).args.always({"many", "x"});
          }
          break;
        case Change::RemoveMost:
          for (sigar_pid_t nPid = 20; nPid < 39; ++nPid) script->removeProcess(nPid);
          break;
        case Change::FailDetails:
          script->process(4).cpu.alwaysFail(EACCES);
          script->process(4).mem.alwaysFail(EACCES);
          script->process(3).args.alwaysFail(EACCES);
          break;
      }
    }
    (*m_pGroup)->updateProcesses();
    test::OwnedGroup<CProcessGroup> fresh(new CProcessGroup({}));
    fresh->updateProcesses();
    const std::vector<Row> expected = rowsOf(static_cast<CProcessGroup::CTabByCrc32&>(fresh.object(kTable)));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(rows(), expected);
  }
}

struct WhiteListCase {
  const char* pszName;
  std::set<std::string> whiteList;
  std::vector<std::string> admitted;
};

TEST(ProcessGroupWhiteList, NarrowsTableAndCountsToListedNames) {
  const std::vector<std::string> names = {"sshd",           "SSHD",           "sshd2",           "ssh",
                                          "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnoXYZ"};
  const WhiteListCase cases[] = {
      {"empty list admits all", {}, names},
      {"short name needs an exact match", {procNameKey("sshd")}, {"sshd"}},
      {"14 characters", {procNameKey("abcdefghijklmn")}, {"abcdefghijklmn"}},
      {"15 characters admit longer names",
       {procNameKey("abcdefghijklmno")},
       {"abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnoXYZ"}},
      {"16 characters", {procNameKey("abcdefghijklmnop")}, {"abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnoXYZ"}},
      {"20 characters",
       {procNameKey("abcdefghijklmnopqrst")},
       {"abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnoXYZ"}},
      {"plain names work as keys", {"sshd", "ssh"}, {"sshd", "ssh"}},
      {"no listed name runs", {procNameKey("nginx")}, {}},
  };
  for (const WhiteListCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedHost host;
    test::OwnedGroup<CProcessGroup> group(new CProcessGroup(c.whiteList));
    sigar_pid_t nPid = 100;
    for (const std::string& strName : names) host.edit()->process(nPid++).state.always(procState(strName, 'S'));
    group->updateProcesses();

    std::multiset<std::string> listed;
    auto& table = static_cast<CProcessGroup::CTabByCrc32&>(group.object(kTable));
    for (const auto& entry : table.rows()) listed.insert(entry.second->get_nth(0)->get_value().get_printable());
    EXPECT_EQ(listed, std::multiset<std::string>(c.admitted.begin(), c.admitted.end()));
    for (const char* pszOid : {kCountOids[0], kCountOids[3]}) {
      EXPECT_EQ(printed(test::getFrom(group.object(pszOid), pszOid)), std::to_string(c.admitted.size()));
    }
    EXPECT_EQ(callsOf(test::Call::ProcArgsGet), c.admitted.size()) << "a process left out costs its state query only";
  }
}

// The tick rebuilds while workers read: the scan holds the table's lock
// throughout, so a reader only ever sees a whole scan's rows.
TEST_F(ProcessGroupTest, ReaderNeverSeesAHalfBuiltTable) {
  makeGroup({});
  constexpr int kScans = 40;
  constexpr sigar_pid_t kSmall = 3;
  constexpr sigar_pid_t kLarge = 7;
  for (sigar_pid_t nPid = 1; nPid <= kLarge; ++nPid) addProcess({nPid, "p", 'S', {"p", std::to_string(nPid)}});
  hp::sysinfo::fake::FakeHost::instance().setCallDelay(std::chrono::microseconds(50));

  std::atomic<bool> bDone{false};
  std::atomic<int> nReads{0};
  std::set<int> seen;
  std::thread reader([&] {
    while (!bDone.load()) {
      Agentpp::ThreadSynchronize sync(table());
      seen.insert(table().size());
      ++nReads;
    }
  });
  // The scans are quick; let the reader be running before they start.
  while (nReads.load() == 0) std::this_thread::yield();
  for (int nScan = 0; nScan < kScans; ++nScan) {
    {
      auto script = m_host.edit();
      for (sigar_pid_t nPid = kSmall + 1; nPid <= kLarge; ++nPid) {
        if (nScan % 2 == 0) {
          script->removeProcess(nPid);
        } else {
          auto& process = script->process(nPid);
          process.state.always(procState("p", 'S'));
          process.args.always({"p", std::to_string(nPid)});
        }
      }
    }
    (*m_pGroup)->updateProcesses();
  }
  bDone = true;
  reader.join();
  for (int nSize : seen) {
    EXPECT_TRUE(nSize == 0 || nSize == static_cast<int>(kSmall) || nSize == static_cast<int>(kLarge))
        << "a reader saw " << nSize << " rows";
  }
  EXPECT_GT(nReads.load(), 0);
}

}  // namespace
}  // namespace zph_net
