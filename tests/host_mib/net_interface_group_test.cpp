#include "host_mib/net_interface_group.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "agent_framework/mib.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "mib_test_support.h"

namespace zph_net {
namespace {

using hp::sysinfo::fake::HostScript;
using hp::sysinfo::fake::interfaceConfig;
using test::callsOf;

constexpr const char* kEntry = "1.3.6.1.4.1.60000.5.1";
constexpr sigar_uint64_t kUp = SIGAR_IFF_UP;
constexpr sigar_uint64_t kRunning = SIGAR_IFF_RUNNING;
constexpr sigar_uint64_t kUpRunning = SIGAR_IFF_UP | SIGAR_IFF_RUNNING | SIGAR_IFF_BROADCAST;

// Counters that tell the six columns and the interfaces apart; n = 1, 2, ...
sigar_net_interface_stat_t countersOf(sigar_uint64_t n) {
  sigar_net_interface_stat_t stat{};
  stat.rx_packets = n * 100 + 1;
  stat.tx_packets = n * 100 + 2;
  stat.rx_errors = n * 100 + 3;
  stat.tx_errors = n * 100 + 4;
  stat.rx_dropped = n * 100 + 5;
  stat.tx_dropped = n * 100 + 6;
  stat.rx_bytes = 1ull << 40;  // published nowhere
  stat.tx_bytes = 1ull << 41;
  return stat;
}

// A cell as a manager reads it; OCTET STRINGs as their raw bytes.
std::string cellText(const Snmp_pp::Vb& vb) {
  if (const auto* pText = dynamic_cast<const Snmp_pp::OctetStr*>(&vb.get_value())) return pText->str();
  return test::printed(vb);
}

// The group registered with a Mib over a scripted host and a hand-moved clock.
class Scene {
 public:
  Scene() { m_mib.add(new CNetInterfaceGroup(m_clock.source())); }

  void addInterface(const std::string& strName, const sigar_net_interface_config_t& config, sigar_uint64_t nCounters) {
    auto script = m_host.edit();
    auto& link = script->interface(strName);
    link.config.always(config);
    link.stat.always(countersOf(nCounters));
  }
  void addUpInterface(const std::string& strName, sigar_uint64_t nCounters) {
    addInterface(strName, interfaceConfig(kUpRunning, "192.0.2.1", "255.255.255.0"), nCounters);
  }

  Snmp_pp::Vb serveOne(unsigned char nType, const Snmp_pp::Oid& name) { return test::serveOne(m_mib, nType, name); }

  // The table as a get-next walk from the group's OID shows it: one line per
  // index, "-" for a cell the walk passed over.
  std::vector<std::string> walkedRows() {
    const Snmp_pp::Oid group("1.3.6.1.4.1.60000.5");
    std::map<std::uint32_t, std::vector<std::string>> cells;
    Snmp_pp::Oid name = group;
    for (;;) {
      const Snmp_pp::Vb vb = serveOne(Snmp_pp::sNMP_PDU_GETNEXT, name);
      if (Snmp_pp::is_exception_syntax(vb.get_syntax()) || !group.is_root_of(vb.get_oid())) break;
      name = vb.get_oid();
      EXPECT_EQ(name.len(), 11u) << name.get_printable();  // entry (9), column, index
      std::vector<std::string>& row = cells[name[10]];
      row.resize(11, "-");
      row.at(name[9] - 1) = cellText(vb);
    }
    std::vector<std::string> rows;
    for (const auto& entry : cells) {
      std::string strRow;
      for (const std::string& strCell : entry.second) strRow += (strRow.empty() ? "" : "|") + strCell;
      rows.push_back(strRow);
    }
    return rows;
  }

  test::ScriptedHost m_host;
  test::LogCapture m_log;
  test::FakeClock m_clock;
  Agentpp::Mib m_mib;
};

class NetInterfaceGroupTest : public ::testing::Test, protected Scene {};

struct InterfaceCase {
  std::string strName;
  sigar_uint64_t nFlags;
  const char* pszAddress;  // "" for none
  const char* pszNetmask;
  std::string strRow;  // "" when left out
};

// Loopback and debug interfaces are left out without a log line; an interface
// is up only when it is up, running and has a non-zero IPv4 address. Names
// pass as raw bytes, whatever they hold.
TEST_F(NetInterfaceGroupTest, AdmitsInterfacesAndTellsWhichAreUpWithAnAddress) {
  const std::string strLongest(SIGAR_NAME_LEN - 1, 'n');
  const std::vector<InterfaceCase> cases = {
      {"lo", kUpRunning | SIGAR_IFF_LOOPBACK, "127.0.0.1", "255.0.0.0", ""},
      {"eth0", kUpRunning, "192.0.2.10", "255.255.255.0", "1|eth0|192.0.2.10|255.255.255.0|1|201|202|203|204|205|206"},
      {"dbg0", kUpRunning | SIGAR_IFF_DEBUG, "192.0.2.11", "255.255.255.0", ""},
      {"down0", kRunning, "192.0.2.12", "255.255.0.0", "2|down0|192.0.2.12|255.255.0.0|0|401|402|403|404|405|406"},
      {"nocarrier0", kUp, "192.0.2.13", "255.255.255.128",
       "3|nocarrier0|192.0.2.13|255.255.255.128|0|501|502|503|504|505|506"},
      {"noaddr0", kUpRunning, "", "", "4|noaddr0|0.0.0.0|0.0.0.0|0|601|602|603|604|605|606"},
      {"zeroaddr0", kUpRunning, "0.0.0.0", "0.0.0.0", "5|zeroaddr0|0.0.0.0|0.0.0.0|0|701|702|703|704|705|706"},
      {"with blanks 0", kUpRunning, "10.1.2.3", "255.0.0.0",
       "6|with blanks 0|10.1.2.3|255.0.0.0|1|801|802|803|804|805|806"},
      {"\xff\xfe\x80ua", kUp, "", "", "7|\xff\xfe\x80ua|0.0.0.0|0.0.0.0|0|901|902|903|904|905|906"},
      {strLongest, kUpRunning, "10.9.8.7", "255.255.255.252",
       "8|" + strLongest + "|10.9.8.7|255.255.255.252|1|1001|1002|1003|1004|1005|1006"},
  };
  std::vector<std::string> expected;
  sigar_uint64_t nCounters = 1;
  for (const InterfaceCase& c : cases) {
    addInterface(c.strName, interfaceConfig(c.nFlags, c.pszAddress, c.pszNetmask), nCounters++);
    if (!c.strRow.empty()) expected.push_back(c.strRow);
  }
  EXPECT_EQ(walkedRows(), expected);
  EXPECT_TRUE(m_log.lines().empty());
  EXPECT_EQ(callsOf(test::Call::NetInterfaceStatGet), expected.size()) << "counters are read for published rows only";
}

TEST_F(NetInterfaceGroupTest, HostWithOnlyALoopbackHasAnEmptyTable) {
  addInterface("lo", interfaceConfig(kUpRunning | SIGAR_IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"), 1);
  EXPECT_TRUE(walkedRows().empty());
  EXPECT_EQ(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid("1.3.6.1.4.1.60000.5.1.2.1")).get_syntax(),
            Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE);
}

struct FailureCase {
  const char* pszName;
  std::function<void(HostScript&)> fault;
  std::vector<std::string> rows;
  std::vector<std::string> logLines;
};

// Each failure gives its own outcome and never ends the rebuild early, except
// the list query's.
TEST(NetInterfaceGroupFailures, FailedQueriesLeaveOutWhatTheyCouldNotRead) {
  const std::vector<FailureCase> cases = {
      {"counter query",
       [](HostScript& s) { s.interface("eth1").stat.nextFail(EIO); },
       {"1|eth0|192.0.2.1|255.255.255.0|1|101|102|103|104|105|106", "2|eth1|192.0.2.1|255.255.255.0|1|-|-|-|-|-|-",
        "3|eth2|192.0.2.1|255.255.255.0|1|301|302|303|304|305|306"},
       {"1 sigar_net_interface_stat_get(): (5)"}},
      {"configuration query (the interface went away after the list)",
       [](HostScript& s) { s.interface("eth1").config.nextFail(ENODEV); },
       {"1|eth0|192.0.2.1|255.255.255.0|1|101|102|103|104|105|106",
        "2|eth2|192.0.2.1|255.255.255.0|1|301|302|303|304|305|306"},
       {"1 sigar_net_interface_config_get(): (19)"}},
      {"list query", [](HostScript& s) { s.netInterfaceList.nextFail(EACCES); }, {}, {"1 sigar_net_interface_list_get(): (13)"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    Scene scene;
    scene.addUpInterface("eth0", 1);
    scene.addUpInterface("eth1", 2);
    scene.addUpInterface("eth2", 3);
    const std::vector<std::string> before = scene.walkedRows();
    ASSERT_EQ(before.size(), 3u);

    c.fault(*scene.m_host.edit());
    scene.m_clock.advance(1000);
    EXPECT_EQ(scene.walkedRows(), c.rows) << "the failing rebuild";
    EXPECT_EQ(scene.m_log.lines(), c.logLines);
    scene.m_clock.advance(999);
    EXPECT_EQ(scene.walkedRows(), c.rows) << "no new attempt within the interval";
    scene.m_clock.advance(1);
    EXPECT_EQ(scene.walkedRows(), before) << "the next rebuild succeeds";
  }
}

TEST_F(NetInterfaceGroupTest, UnsetCounterAnswersNoSuchInstanceToAGet) {
  addUpInterface("eth0", 1);
  m_host.edit()->interface("eth0").stat.nextFail(EIO);
  const char* const names[] = {"1.3.6.1.4.1.60000.5.1.6.1", "1.3.6.1.4.1.60000.5.1.8.1", "1.3.6.1.4.1.60000.5.1.11.1"};
  for (const char* pszName : names) {
    EXPECT_EQ(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid(pszName)).get_syntax(), Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE)
        << pszName;
  }
  EXPECT_EQ(cellText(serveOne(Snmp_pp::sNMP_PDU_GET, Snmp_pp::Oid("1.3.6.1.4.1.60000.5.1.5.1"))), "1");
}

// An index names a position in the latest rebuild: the rows after a vanished
// interface move up, and a manager sees the same rows until 1000 ms have passed.
TEST_F(NetInterfaceGroupTest, RowsMoveUpWhenAnInterfaceDisappears) {
  addUpInterface("eth0", 1);
  addUpInterface("eth1", 2);
  addUpInterface("eth2", 3);
  const std::vector<std::string> all = walkedRows();
  ASSERT_EQ(all.size(), 3u);

  m_host.edit()->removeInterface("eth1");
  m_clock.advance(999);
  EXPECT_EQ(walkedRows(), all);
  m_clock.advance(1);
  EXPECT_EQ(walkedRows(), (std::vector<std::string>{"1|eth0|192.0.2.1|255.255.255.0|1|101|102|103|104|105|106",
                                                    "2|eth2|192.0.2.1|255.255.255.0|1|301|302|303|304|305|306"}));
  EXPECT_EQ(callsOf(test::Call::NetInterfaceListGet), 2u);
  EXPECT_EQ(callsOf(test::Call::NetInterfaceListDestroy), 2u);
}

// The second worker waits for the table's lock, then finds the interval not
// passed: one rebuild, and both see the whole table.
TEST_F(NetInterfaceGroupTest, TwoWorkersReachingTheTableTogetherCauseOneRebuild) {
  addUpInterface("eth0", 1);
  addUpInterface("eth1", 2);
  hp::sysinfo::fake::FakeHost::instance().setCallDelay(std::chrono::milliseconds(10));
  std::vector<std::string> first, second;
  std::thread worker1([&] { first = walkedRows(); });
  std::thread worker2([&] { second = walkedRows(); });
  worker1.join();
  worker2.join();
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(callsOf(test::Call::NetInterfaceListGet), 1u);
  EXPECT_EQ(callsOf(test::Call::NetInterfaceConfigGet), 2u);
}

}  // namespace
}  // namespace zph_net
