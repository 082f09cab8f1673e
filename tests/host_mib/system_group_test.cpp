#include "host_mib/system_group.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "agent_framework/mib.h"
#include "fake_clock.h"
#include "group_fixture.h"
#include "log_capture.h"
#include "mib_test_support.h"
#include "sysinfo/fake/fake_version_query.h"
#include "sysinfo/windows_sys_info.h"

namespace zph_net {
namespace {

using hp::sysinfo::fake::hostName;
using hp::sysinfo::fake::sysInfo;
using test::callsOf;
using test::getFrom;
using test::printed;

constexpr const char *kHostName = "1.3.6.1.4.1.60000.3.1", *kArch = "1.3.6.1.4.1.60000.3.2",
                     *kName = "1.3.6.1.4.1.60000.3.3", *kVersion = "1.3.6.1.4.1.60000.3.4",
                     *kDesc = "1.3.6.1.4.1.60000.3.5", *kVendor = "1.3.6.1.4.1.60000.3.6",
                     *kVendorVer = "1.3.6.1.4.1.60000.3.7";
constexpr const char* kOsOids[] = {kArch, kName, kVersion, kDesc, kVendor, kVendorVer};

const sigar_sys_info_t kDebian =
    sysInfo("x86_64", "Linux", "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux", "12");
const sigar_sys_info_t kAlpine = sysInfo("aarch64", "Linux", "6.6.7", "Alpine Linux v3.19", "Alpine Linux", "3.19.1");
const std::vector<std::string> kDebianTexts = {"x86_64", "Linux", "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm)",
                                               "Debian GNU/Linux", "12"};
const std::vector<std::string> kAlpineTexts = {"aarch64", "Linux", "6.6.7", "Alpine Linux v3.19", "Alpine Linux",
                                               "3.19.1"};
const std::vector<std::string> kEmptyTexts(6, "");

class SystemGroupTest : public test::GroupTest<CSystemGroup> {
 protected:
  std::vector<std::string> readOsTexts() { return readAll(kOsOids); }
};

TEST_F(SystemGroupTest, SevenTextsSitUnderTheGroupInOidOrderAndStartEmpty) {
  EXPECT_EQ(m_group->key().get_printable(), "1.3.6.1.4.1.60000.3");
  EXPECT_EQ(objectKeys(), (std::vector<std::string>{kHostName, kArch, kName, kVersion, kDesc, kVendor, kVendorVer}));
  m_host.edit()->netInfo.alwaysFail(EIO);
  m_host.edit()->sysInfo.alwaysFail(EIO);
  EXPECT_EQ(read(kHostName), "");
  EXPECT_EQ(readOsTexts(), kEmptyTexts);
}

// One read at a time, at a clock offset from the first; the host answers
// kDebian and "first-host" to its first query of each kind, kAlpine and
// "second-host" to every later one.
struct ReadStep {
  std::uint64_t nAtMs;
  const char* pszOid;
  std::string value;
  unsigned long nSysInfoQueries;  // so far
  unsigned long nNetInfoQueries;
};

struct ThrottleCase {
  const char* pszName;
  std::vector<ReadStep> steps;
};

TEST(SystemGroupRefresh, HostNameAndOperatingSystemKeepTheirOwnThreeSecondIntervals) {
  const ThrottleCase cases[] = {
      {"host name right after an OS text still queries the network record",
       {{0, kArch, "x86_64", 1, 0}, {0, kHostName, "first-host", 1, 1}, {10, kVendor, "Debian GNU/Linux", 1, 1}}},
      {"OS text right after the host name still queries the system record",
       {{0, kHostName, "first-host", 0, 1}, {0, kArch, "x86_64", 1, 1}, {10, kHostName, "first-host", 1, 1}}},
      {"OS texts: 2999 ms keeps the values, 3000 ms queries again",
       {{0, kVersion, "6.1.0-18-amd64", 1, 0},
        {2999, kVersion, "6.1.0-18-amd64", 1, 0},
        {3000, kVersion, "6.6.7", 2, 0},
        {5999, kDesc, "Alpine Linux v3.19", 2, 0},
        {6000, kDesc, "Alpine Linux v3.19", 3, 0}}},
      {"host name: 2999 ms keeps the value, 3000 ms queries again",
       {{0, kHostName, "first-host", 0, 1}, {2999, kHostName, "first-host", 0, 1}, {3000, kHostName, "second-host", 0, 2}}},
      {"reading the host name does not move the OS texts' time",
       {{0, kName, "Linux", 1, 0}, {2000, kHostName, "first-host", 1, 1}, {3000, kVendorVer, "3.19.1", 2, 1},
        {4999, kHostName, "first-host", 2, 1}, {5000, kHostName, "second-host", 2, 2}}},
  };
  for (const ThrottleCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedGroup<CSystemGroup> bench;
    {
      auto script = bench.host.edit();
      script->sysInfo.always(kAlpine);  // clears what is queued, so it comes first
      script->sysInfo.next(kDebian);
      script->netInfo.always(hostName("second-host"));
      script->netInfo.next(hostName("first-host"));
    }
    for (const ReadStep& step : c.steps) {
      SCOPED_TRACE(std::string(step.pszOid) + " at " + std::to_string(step.nAtMs));
      bench.clock.set(100000 + step.nAtMs);
      EXPECT_EQ(printed(getFrom(bench.group.object(step.pszOid), step.pszOid)), step.value);
      EXPECT_EQ(callsOf(test::Call::SysInfoGet), step.nSysInfoQueries);
      EXPECT_EQ(callsOf(test::Call::NetInfoGet), step.nNetInfoQueries);
    }
    EXPECT_TRUE(bench.log.lines().empty());
  }
}

TEST_F(SystemGroupTest, FailedQueriesAreLoggedAtMostOncePerIntervalAndKeepTheValues) {
  {
    auto script = m_host.edit();
    script->sysInfo.alwaysFail(EIO);
    script->sysInfo.next(kDebian);
    script->netInfo.alwaysFail(EAGAIN);
    script->netInfo.next(hostName("first-host"));
  }
  for (std::uint64_t nAtMs : {0, 1000, 2000, 3000, 4000, 5999, 6000, 7000, 8999}) {
    m_clock.set(100000 + nAtMs);
    EXPECT_EQ(readOsTexts(), kDebianTexts) << nAtMs;
    EXPECT_EQ(read(kHostName), "first-host") << nAtMs;
  }
  EXPECT_EQ(callsOf(test::Call::SysInfoGet), 3u);
  EXPECT_EQ(callsOf(test::Call::NetInfoGet), 3u);
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"1 sigar_sys_info_get(): (5)", "1 sigar_net_info_get(): (11)",
                                                     "1 sigar_sys_info_get(): (5)", "1 sigar_net_info_get(): (11)"}));
}

TEST_F(SystemGroupTest, AnEmptyFieldReplacesTheOldText) {
  {
    auto script = m_host.edit();
    script->sysInfo.always(sysInfo("x86_64", "Linux", "6.1.0-18-amd64", "", "", ""));
    script->sysInfo.next(kDebian);
  }
  EXPECT_EQ(readOsTexts(), kDebianTexts);
  m_clock.advance(3000);
  EXPECT_EQ(readOsTexts(), (std::vector<std::string>{"x86_64", "Linux", "6.1.0-18-amd64", "", "", ""}));
}

TEST_F(SystemGroupTest, TheWindowsTenRecordReachesTheSixTexts) {
  hp::sysinfo::fake::FakeVersionQuery calls;
  calls.reported = hp::sysinfo::fake::windowsVersion(10, 0, 19045, 1);
  hp::sysinfo::useVersionQuery(g_pSigar, calls);
  sigar_sys_info_t record;
  ASSERT_EQ(hp::sysinfo::windowsSysInfoGet(g_pSigar, &record), SIGAR_OK);
  m_host.edit()->sysInfo.always(record);
  EXPECT_EQ(readOsTexts(),
            (std::vector<std::string>{"x64", "Windows", "10.0.19045", "Microsoft Windows 10", "Microsoft", "10"}));
}

TEST_F(SystemGroupTest, AFailedIdentificationEmptiesTheSixTextsWithoutALogLine) {
  hp::sysinfo::fake::FakeVersionQuery calls;
  calls.reported = hp::sysinfo::fake::windowsVersion(10, 0, 19045, 1);
  calls.rtlStatus = -1;
  hp::sysinfo::useVersionQuery(g_pSigar, calls);
  sigar_sys_info_t record;
  ASSERT_EQ(hp::sysinfo::windowsSysInfoGet(g_pSigar, &record), SIGAR_OK);
  {
    auto script = m_host.edit();
    script->sysInfo.always(record);
    script->sysInfo.next(kDebian);
  }
  EXPECT_EQ(readOsTexts(), kDebianTexts);
  m_clock.advance(3000);
  EXPECT_EQ(readOsTexts(), kEmptyTexts);
  EXPECT_TRUE(m_log.lines().empty());
}

std::string bytesOf(const Snmp_pp::Vb& vb) {
  EXPECT_EQ(vb.get_syntax(), Snmp_pp::sNMP_SYNTAX_OCTETS);
  return static_cast<const Snmp_pp::OctetStr&>(vb.get_value()).str();
}

// Host names and OS texts as the host layer may hand them over.
TEST_F(SystemGroupTest, TextsAreTheFieldsBytesUpToTheirTerminatorAndAtMost255) {
  const std::string tricky = "  a \"quoted\" \\escaped\\ 'name' \xff\xfe\x80 ";
  const std::string full(255, 'h');
  sigar_sys_info_t unterminated;
  std::memset(&unterminated, 'u', sizeof unterminated);
  sigar_net_info_t unterminatedHost;
  std::memset(&unterminatedHost, 'n', sizeof unterminatedHost);
  const struct {
    const char* pszName;
    sigar_net_info_t host;
    sigar_sys_info_t system;
    std::string hostText;
    std::string osText;  // every one of the six
  } cases[] = {
      {"blanks, quotes, escapes and bytes that are not UTF-8", hostName(tricky),
       sysInfo(tricky, tricky, tricky, tricky, tricky, tricky), tricky, tricky},
      {"255 characters", hostName(full + "cut"), sysInfo(full, full, full, full, full, full), full, full},
      {"a field without a terminator", unterminatedHost, unterminated, std::string(255, 'n'), std::string(255, 'u')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    m_host.edit()->netInfo.always(c.host);
    m_host.edit()->sysInfo.always(c.system);
    m_clock.advance(3000);
    EXPECT_EQ(bytesOf(getFrom(m_group.object(kHostName), kHostName)), c.hostText);
    for (const char* pszOid : kOsOids) {
      EXPECT_EQ(bytesOf(getFrom(m_group.object(pszOid), pszOid)), c.osText) << pszOid;
    }
  }
}

TEST_F(SystemGroupTest, TwoWorkersReadingTheHostNameTogetherCauseOneQuery) {
  m_host.edit()->netInfo.always(hostName("shared-host"));
  hp::sysinfo::fake::FakeHost::instance().setCallDelay(std::chrono::milliseconds(20));
  std::string first, second;
  std::thread worker1([&] { first = read(kHostName); });
  std::thread worker2([&] { second = read(kHostName); });
  worker1.join();
  worker2.join();
  EXPECT_EQ(first, "shared-host");
  EXPECT_EQ(second, "shared-host");
  EXPECT_EQ(callsOf(test::Call::NetInfoGet), 1u);
}

// Registered with a Mib and read as requests reach it.
class RegisteredSystemGroupTest : public ::testing::Test {
 protected:
  RegisteredSystemGroupTest() {
    m_host.edit()->sysInfo.always(kDebian);
    m_host.edit()->netInfo.always(hostName("mib-host"));
    m_mib.add(new CSystemGroup(m_clock.source()));
  }

  std::vector<Snmp_pp::Vb> serve(unsigned char nType, const std::vector<const char*>& names) {
    Snmp_pp::Pdu pdu;
    pdu.type = nType;
    for (const char* pszName : names) pdu.vbs.emplace_back(Snmp_pp::Oid(pszName));
    Agentpp::Request request(pdu, Agentpp::version2c);
    m_mib.serve(&request);
    std::vector<Snmp_pp::Vb> answers;
    for (std::size_t i = 0; i < names.size(); ++i) answers.push_back(request.get_response_vb(static_cast<int>(i)));
    return answers;
  }

  test::ScriptedHost m_host;
  test::LogCapture m_log;
  test::FakeClock m_clock;
  Agentpp::Mib m_mib;
};

TEST_F(RegisteredSystemGroupTest, AGetOfTheSixTextsInOneRequestQueriesTheSystemOnce) {
  std::vector<std::string> values;
  for (const Snmp_pp::Vb& vb : serve(Snmp_pp::sNMP_PDU_GET, {kArch, kName, kVersion, kDesc, kVendor, kVendorVer})) {
    values.push_back(printed(vb));
  }
  EXPECT_EQ(values, kDebianTexts);
  EXPECT_EQ(callsOf(test::Call::SysInfoGet), 1u);
  EXPECT_EQ(callsOf(test::Call::NetInfoGet), 0u);
}

TEST_F(RegisteredSystemGroupTest, AWalkVisitsTheSevenTextsInOrderAtOneQueryOfEachRecord) {
  std::vector<std::string> walked;
  const Snmp_pp::Oid root("1.3.6.1.4.1.60000.3");
  const char* pszName = "1.3.6.1.4.1.60000.3";
  std::string strNext = pszName;
  for (;;) {
    const Snmp_pp::Vb vb = serve(Snmp_pp::sNMP_PDU_GETNEXT, {strNext.c_str()})[0];
    if (Snmp_pp::is_exception_syntax(vb.get_syntax()) || !root.is_root_of(vb.get_oid())) break;
    strNext = vb.get_oid().get_printable();
    walked.push_back(strNext + " = " + printed(vb));
  }
  EXPECT_EQ(walked, (std::vector<std::string>{
                        "1.3.6.1.4.1.60000.3.1 = mib-host", "1.3.6.1.4.1.60000.3.2 = x86_64",
                        "1.3.6.1.4.1.60000.3.3 = Linux", "1.3.6.1.4.1.60000.3.4 = 6.1.0-18-amd64",
                        "1.3.6.1.4.1.60000.3.5 = Debian GNU/Linux 12 (bookworm)",
                        "1.3.6.1.4.1.60000.3.6 = Debian GNU/Linux", "1.3.6.1.4.1.60000.3.7 = 12"}));
  EXPECT_EQ(callsOf(test::Call::SysInfoGet), 1u);
  EXPECT_EQ(callsOf(test::Call::NetInfoGet), 1u);
  const Snmp_pp::Vb suffixed = serve(Snmp_pp::sNMP_PDU_GET, {"1.3.6.1.4.1.60000.3.1.0"})[0];
  EXPECT_EQ(suffixed.get_syntax(), Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE);
}

}  // namespace
}  // namespace zph_net
