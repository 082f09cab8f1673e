// The CPU and process groups registered with a Mib and read through its
// request processing, as managers' gets and walks reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "agent_framework/mib.h"
#include "host_mib/cpu_group.h"
#include "host_mib/file_sys_group.h"
#include "host_mib/memory_group.h"
#include "host_mib/process_group.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "mib_test_support.h"

namespace zph_net {
namespace {

using hp::sysinfo::fake::cpuInfo;
using hp::sysinfo::fake::memoryOf;
using hp::sysinfo::fake::swapOf;
using hp::sysinfo::fake::usageKiB;
using hp::sysinfo::fake::procState;
using test::callsOf;

class RegisteredGroupsTest : public ::testing::Test {
 protected:
  RegisteredGroupsTest() {
    m_host.edit()->cpuInfoList.always({cpuInfo("GenuineIntel", "Xeon", 2400)});
    m_mib.add(m_pCpuGroup = new CCpuGroup(m_clock.source()));
    m_mib.add(new CMemoryGroup(m_clock.source()));
    m_mib.add(new CFileSysGroup(m_clock.source()));
    m_mib.add(m_pProcessGroup = new CProcessGroup({}));
  }

  Snmp_pp::Vb serveOne(unsigned char nType, const Snmp_pp::Oid& name) { return test::serveOne(m_mib, nType, name); }

  // get-next from root until the answer leaves root's subtree.
  std::vector<Snmp_pp::Vb> walk(const char* pszRoot) {
    const Snmp_pp::Oid root(pszRoot);
    std::vector<Snmp_pp::Vb> found;
    Snmp_pp::Oid name = root;
    for (;;) {
      Snmp_pp::Vb vb = serveOne(Snmp_pp::sNMP_PDU_GETNEXT, name);
      if (Snmp_pp::is_exception_syntax(vb.get_syntax()) || !root.is_root_of(vb.get_oid())) break;
      name = vb.get_oid();
      found.push_back(vb);
    }
    return found;
  }

  // The walk as "<name> = <value>" lines.
  std::vector<std::string> walkPrinted(const char* pszRoot) {
    std::vector<std::string> walked;
    for (const Snmp_pp::Vb& vb : walk(pszRoot)) walked.push_back(vb.get_oid().get_printable() + " = " + test::printed(vb));
    return walked;
  }

  test::ScriptedHost m_host;
  test::LogCapture m_log;
  test::FakeClock m_clock;
  Agentpp::Mib m_mib;
  CCpuGroup* m_pCpuGroup = nullptr;
  CProcessGroup* m_pProcessGroup = nullptr;
};

TEST_F(RegisteredGroupsTest, ScalarsAnswerWithoutInstanceZero) {
  EXPECT_EQ(test::printed(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid("1.3.6.1.4.1.60000.1.3"))), "GenuineIntel");
  for (const char* pszName : {"1.3.6.1.4.1.60000.1.3.0", "1.3.6.1.4.1.60000.1.5.1.0", "1.3.6.1.4.1.60000.6.1.0"}) {
    EXPECT_EQ(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid(pszName)).get_syntax(),
              Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE)
        << pszName;
  }
}

TEST_F(RegisteredGroupsTest, WalksOfTheCpuGroupCostOneListQueryPerTenSeconds) {
  std::vector<std::string> walked;
  for (int nWalk = 0; nWalk < 5; ++nWalk) {
    walked = walkPrinted("1.3.6.1.4.1.60000.1");
    m_clock.advance(1999);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{
                        "1.3.6.1.4.1.60000.1.1 = 1", "1.3.6.1.4.1.60000.1.2 = 2400",
                        "1.3.6.1.4.1.60000.1.3 = GenuineIntel", "1.3.6.1.4.1.60000.1.4 = Xeon",
                        "1.3.6.1.4.1.60000.1.5.1 = 0", "1.3.6.1.4.1.60000.1.5.2 = 0",
                        "1.3.6.1.4.1.60000.1.5.3 = 0", "1.3.6.1.4.1.60000.1.5.4 = 0"}));
  EXPECT_EQ(callsOf(test::Call::CpuInfoListGet), 1u);
  m_clock.advance(5);  // 10000 ms after the first read
  walk("1.3.6.1.4.1.60000.1");
  EXPECT_EQ(callsOf(test::Call::CpuInfoListGet), 2u);
}

TEST_F(RegisteredGroupsTest, ProcessTableWalksByNameCrcThenArgumentCrcThenSerial) {
  const std::vector<std::string> names = {"sshd", "init", "bash", "sleep", "sleep", "cron", "sleep"};
  sigar_pid_t nPid = 300;
  for (const std::string& strName : names) {
    auto script = m_host.edit();
    auto& process = script->process(nPid--);
    process.state.always(procState(strName, 'S'));
    process.args.always({strName, nPid % 2 ? "odd" : "even"});
  }
  m_pProcessGroup->updateProcesses();

  std::vector<std::vector<std::uint32_t>> indexes;
  std::set<std::string> columns;
  for (const Snmp_pp::Vb& vb : walk("1.3.6.1.4.1.60000.6.7")) {
    const Snmp_pp::Oid& name = vb.get_oid();
    ASSERT_EQ(name.len(), 13u) << name.get_printable();  // entry (9), column, c1, c2, n
    columns.insert(std::to_string(name[9]));
    if (name[9] == 1) indexes.push_back({name[10], name[11], name[12]});
  }
  EXPECT_EQ(columns.size(), 8u);
  EXPECT_EQ(indexes.size(), names.size());
  EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end()));
  EXPECT_EQ(test::printed(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid("1.3.6.1.4.1.60000.6.1"))),
            std::to_string(names.size()));
}

TEST_F(RegisteredGroupsTest, MemoryWalkVisitsTheMemoryScalarsThenTheSwapScalarsOneQueryEach) {
  m_host.edit()->mem.always(memoryOf(16ULL << 30, 6ULL << 30));
  m_host.edit()->swap.always(swapOf(4ULL << 30, 1ULL << 30));
  const std::vector<std::string> walked = walkPrinted("1.3.6.1.4.1.60000.2");
  EXPECT_EQ(walked, (std::vector<std::string>{
                        "1.3.6.1.4.1.60000.2.1 = 16384", "1.3.6.1.4.1.60000.2.2 = 6144",
                        "1.3.6.1.4.1.60000.2.3 = 10240", "1.3.6.1.4.1.60000.2.4 = 37500",
                        "1.3.6.1.4.1.60000.2.5.1 = 4096", "1.3.6.1.4.1.60000.2.5.2 = 1024",
                        "1.3.6.1.4.1.60000.2.5.3 = 3072", "1.3.6.1.4.1.60000.2.5.4 = 25000"}));
  EXPECT_EQ(callsOf(test::Call::MemGet), 1u);
  EXPECT_EQ(callsOf(test::Call::SwapGet), 1u);
}

TEST_F(RegisteredGroupsTest, FileSystemTableWalksByColumnAndIsAbsentAfterAFailedList) {
  m_host.edit()->fileSystem("/").usage.always(usageKiB(4096, 1024));
  m_host.edit()->fileSystem("/home").usage.always(usageKiB(2048, 2048));
  const std::vector<std::string> walked = walkPrinted("1.3.6.1.4.1.60000.4");
  EXPECT_EQ(walked, (std::vector<std::string>{
                        "1.3.6.1.4.1.60000.4.1.1.1 = 1", "1.3.6.1.4.1.60000.4.1.1.2 = 2",
                        "1.3.6.1.4.1.60000.4.1.2.1 = /", "1.3.6.1.4.1.60000.4.1.2.2 = /home",
                        "1.3.6.1.4.1.60000.4.1.3.1 = 4", "1.3.6.1.4.1.60000.4.1.3.2 = 2",
                        "1.3.6.1.4.1.60000.4.1.4.1 = 3", "1.3.6.1.4.1.60000.4.1.4.2 = 0",
                        "1.3.6.1.4.1.60000.4.1.5.1 = 1", "1.3.6.1.4.1.60000.4.1.5.2 = 2",
                        "1.3.6.1.4.1.60000.4.1.6.1 = 75000", "1.3.6.1.4.1.60000.4.1.6.2 = 0"}));
  EXPECT_EQ(callsOf(test::Call::FileSystemListGet), 1u) << "one rebuild serves the whole walk";

  m_host.edit()->fileSystemList.alwaysFail(EIO);
  m_clock.advance(1000);
  EXPECT_EQ(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid("1.3.6.1.4.1.60000.4.1.2.1")).get_syntax(),
            Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE);
  EXPECT_EQ(serveOne(Snmp_pp::sNMP_PDU_GETNEXT, Snmp_pp::Oid("1.3.6.1.4.1.60000.4")).get_oid().get_printable(),
            "1.3.6.1.4.1.60000.6.1");
}

}  // namespace
}  // namespace zph_net
