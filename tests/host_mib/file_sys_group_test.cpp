#include "host_mib/file_sys_group.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "log_capture.h"
#include "mib_test_support.h"

namespace zph_net {
namespace {

using hp::sysinfo::fake::fileSystemEntry;
using hp::sysinfo::fake::usageKiB;
using test::callsOf;
using test::rowsOf;

constexpr const char* kEntry = "1.3.6.1.4.1.60000.4.1";
using Lines = std::vector<std::string>;

Agentpp::MibTable& tableOf(test::OwnedGroup<CFileSysGroup>& group) {
  return static_cast<Agentpp::MibTable&>(group.object(kEntry));
}

sigar_file_system_usage_t usedOfTotal(sigar_uint64_t nUsed, sigar_uint64_t nTotal) {
  return usageKiB(nTotal, nTotal - nUsed);
}

class FileSysGroupTest : public ::testing::Test {
 protected:
  // One file system as the host lists it, with its ping and usage answers.
  void addFileSystem(const std::string& strDir, int nType, int nPing = 0, int nUsage = 0,
                     sigar_file_system_usage_t usage = usageKiB(2048, 1024)) {
    auto script = m_host.edit();
    auto& fs = script->fileSystem(strDir);
    fs.entry = fileSystemEntry(strDir, nType);
    if (nPing != 0) fs.ping.alwaysFail(nPing);
    if (nUsage != 0) {
      fs.usage.alwaysFail(nUsage);
    } else {
      fs.usage.always(usage);
    }
  }
  Lines rebuild() {
    tableOf(m_group).update(nullptr);
    return rowsOf(tableOf(m_group));
  }

  test::ScriptedHost m_host;
  test::LogCapture m_log;
  test::FakeClock m_clock{100000};
  test::OwnedGroup<CFileSysGroup> m_group{new CFileSysGroup(m_clock.source())};
};

TEST_F(FileSysGroupTest, TheTableIsTheGroupsOnlyObject) {
  ASSERT_EQ(m_group->objects().size(), 1u);
  EXPECT_EQ(m_group->key().get_printable(), "1.3.6.1.4.1.60000.4");
  EXPECT_EQ(m_group->objects()[0]->key().get_printable(), kEntry);
  EXPECT_EQ(tableOf(m_group).size(), 0);
}

struct UsageCase {
  const char* pszName;
  sigar_file_system_usage_t usage;
  double dFraction;
  const char* pszRow;  // index, directory, total, used, free, use
};

TEST(CalcFsUsePerc, FourDecimalsRoundedDownAndTheirCellValue) {
  sigar_file_system_usage_t usedWithoutTotal{};
  usedWithoutTotal.used = 5;
  const UsageCase cases[] = {
      {"k = 3", usedOfTotal(35, 100000), 0.0003, "1: 1 /d 98 0 98 29"},
      {"k = 6", usedOfTotal(60, 100000), 0.0006, "1: 1 /d 98 0 98 59"},
      {"k = 12", usedOfTotal(120, 100000), 0.0012, "1: 1 /d 98 0 98 119"},
      {"k = 1234 from 12.349 %", usedOfTotal(12349, 100000), 0.1234, "1: 1 /d 98 12 86 12340"},
      {"full: k = 10000", usedOfTotal(4096, 4096), 1.0, "1: 1 /d 4 4 0 100000"},
      {"total 0 reads 0 whatever used holds", usedWithoutTotal, 0.0, "1: 1 /d 0 0 0 0"},
      {"1535 KiB read 1 MB, 1536 KiB read 2 MB", usedOfTotal(1535, 3071), 0.4998, "1: 1 /d 3 1 2 49980"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(calcFsUsePerc(&c.usage), c.dFraction);
    test::ScriptedGroup<CFileSysGroup> g;
    g.host.edit()->fileSystem("/d").usage.always(c.usage);
    tableOf(g.group).update(nullptr);
    EXPECT_EQ(rowsOf(tableOf(g.group)), Lines{c.pszRow});
  }
}

// One listed file system: its directory, type and the status of its ping and
// usage queries.
struct Listed {
  const char* pszDir;
  int nType;
  int nPing;
  int nUsage;
};

struct FilterCase {
  const char* pszName;
  std::vector<Listed> listed;
  Lines rows;
  Lines logLines;
  unsigned long nPings;
};

TEST(FileSysGroupFilters, OnlyMeasurableLocalDisksGetRowsAndNoIndexIsUsedUp) {
  const int kLocal = SIGAR_FSTYPE_LOCAL_DISK;
  const FilterCase cases[] = {
      {"types other than local disk are left out silently, unpinged",
       {{"/", kLocal, 0, 0}, {"/proc", SIGAR_FSTYPE_NONE, 0, 0}, {"/net", SIGAR_FSTYPE_NETWORK, 0, 0},
        {"/tmp", SIGAR_FSTYPE_RAM_DISK, 0, 0}, {"/cd", SIGAR_FSTYPE_OPTICAL, 0, 0},
        {"/what", SIGAR_FSTYPE_UNKNOWN, 0, 0}, {"/home", kLocal, 0, 0}},
       {"1: 1 / 2 1 1 50000", "2: 2 /home 2 1 1 50000"},
       {},
       2},
      {"failed ping: no row, next disk takes the next index",
       {{"/a", kLocal, 0, 0}, {"/b", kLocal, EACCES, 0}, {"/c", kLocal, 0, 0}},
       {"1: 1 /a 2 1 1 50000", "2: 2 /c 2 1 1 50000"},
       {"3 sigar_file_system_ping(): (13)"},
       3},
      {"failed usage query: no row, next disk takes the next index",
       {{"/a", kLocal, 0, 0}, {"/b", kLocal, 0, ENOENT}, {"/c", kLocal, 0, 0}},
       {"1: 1 /a 2 1 1 50000", "2: 2 /c 2 1 1 50000"},
       {"3 sigar_file_system_usage_get(): (2)"},
       3},
      {"no local disk: empty table, no log", {{"/proc", SIGAR_FSTYPE_NONE, 0, 0}}, {}, {}, 0},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedGroup<CFileSysGroup> g;
    for (const Listed& listed : c.listed) {
      auto script = g.host.edit();
      auto& fs = script->fileSystem(listed.pszDir);
      fs.entry = fileSystemEntry(listed.pszDir, listed.nType);
      fs.usage.always(usageKiB(2048, 1024));
      if (listed.nPing != 0) fs.ping.alwaysFail(listed.nPing);
      if (listed.nUsage != 0) fs.usage.alwaysFail(listed.nUsage);
    }
    tableOf(g.group).update(nullptr);
    EXPECT_EQ(rowsOf(tableOf(g.group)), c.rows);
    EXPECT_EQ(g.log.lines(), c.logLines);
    EXPECT_EQ(callsOf(test::Call::FileSystemPing), c.nPings);
    EXPECT_EQ(callsOf(test::Call::FileSystemListDestroy), 1u);
  }
}

TEST_F(FileSysGroupTest, RebuildsAtMostOncePerSecondAndNeverServesStaleRowsAfterAFailedList) {
  addFileSystem("/a", SIGAR_FSTYPE_LOCAL_DISK);
  addFileSystem("/b", SIGAR_FSTYPE_LOCAL_DISK);
  addFileSystem("/c", SIGAR_FSTYPE_LOCAL_DISK);
  const Lines three = {"1: 1 /a 2 1 1 50000", "2: 2 /b 2 1 1 50000", "3: 3 /c 2 1 1 50000"};
  EXPECT_EQ(rebuild(), three);

  m_host.edit()->removeFileSystem("/b");
  m_clock.advance(999);
  EXPECT_EQ(rebuild(), three) << "a request within the interval sees the same rows";
  m_clock.advance(1);
  EXPECT_EQ(rebuild(), (Lines{"1: 1 /a 2 1 1 50000", "2: 2 /c 2 1 1 50000"})) << "later rows move up";

  m_host.edit()->fileSystemList.nextFail(EIO);
  m_clock.advance(1000);
  EXPECT_EQ(rebuild(), Lines{}) << "a failed list query leaves the table empty";
  m_clock.advance(999);
  EXPECT_EQ(rebuild(), Lines{}) << "and is not tried again within the interval";
  m_clock.advance(1);
  EXPECT_EQ(rebuild().size(), 2u);

  EXPECT_EQ(callsOf(test::Call::FileSystemListGet), 4u);
  EXPECT_EQ(callsOf(test::Call::FileSystemListDestroy), 3u) << "the failed query filled no list to release";
  EXPECT_EQ(m_log.lines(), Lines{"1 sigar_file_system_list_get(): (5)"});
}

TEST_F(FileSysGroupTest, DirectoryBytesReachTheCellUnchanged) {
  const std::string strLongest(SIGAR_FS_DIR_NAME_LEN - 1, 'd');
  const std::vector<std::string> dirs = {"/mnt/with blanks  ", "/mnt/latin1-\xe9t\xe9", "/mnt/\xff\xfe", strLongest};
  for (const std::string& strDir : dirs) addFileSystem(strDir, SIGAR_FSTYPE_LOCAL_DISK);
  tableOf(m_group).update(nullptr);
  std::vector<std::string> cells;
  for (const auto& entry : tableOf(m_group).rows()) {
    const auto& value = static_cast<const Snmp_pp::OctetStr&>(entry.second->get_nth(1)->get_value());
    cells.emplace_back(reinterpret_cast<const char*>(value.data()), value.len());
  }
  EXPECT_EQ(cells, dirs);
}

TEST_F(FileSysGroupTest, TwoWorkersReachingTheTableTogetherRebuildItOnce) {
  addFileSystem("/a", SIGAR_FSTYPE_LOCAL_DISK);
  addFileSystem("/b", SIGAR_FSTYPE_LOCAL_DISK);
  hp::sysinfo::fake::FakeHost::instance().setCallDelay(std::chrono::milliseconds(20));
  Agentpp::MibTable& table = tableOf(m_group);
  std::thread worker1([&] { table.update(nullptr); });
  std::thread worker2([&] { table.update(nullptr); });
  worker1.join();
  worker2.join();
  EXPECT_EQ(callsOf(test::Call::FileSystemListGet), 1u);
  EXPECT_EQ(rowsOf(table), (Lines{"1: 1 /a 2 1 1 50000", "2: 2 /b 2 1 1 50000"}));
}

}  // namespace
}  // namespace zph_net
