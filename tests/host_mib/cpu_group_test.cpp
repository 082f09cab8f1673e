#include "host_mib/cpu_group.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "group_fixture.h"
#include "log_capture.h"
#include "mib_test_support.h"

namespace zph_net {
namespace {

using hp::sysinfo::fake::cpuInfo;
using test::callsOf;
using test::getFrom;
using test::printed;

constexpr const char* kCount = "1.3.6.1.4.1.60000.1.1";
constexpr const char* kMhz = "1.3.6.1.4.1.60000.1.2";
constexpr const char* kVendor = "1.3.6.1.4.1.60000.1.3";
constexpr const char* kModel = "1.3.6.1.4.1.60000.1.4";
constexpr const char* kInfoOids[] = {kCount, kMhz, kVendor, kModel};
constexpr const char* kUsageOids[] = {"1.3.6.1.4.1.60000.1.5.1", "1.3.6.1.4.1.60000.1.5.2",
                                      "1.3.6.1.4.1.60000.1.5.3", "1.3.6.1.4.1.60000.1.5.4"};

class CpuGroupTest : public test::GroupTest<CCpuGroup> {
 protected:
  std::vector<std::string> readInfo() { return readAll(kInfoOids); }
  // Combined, user, system, idle.
  std::vector<std::string> readUsage() { return readAll(kUsageOids); }
};

TEST_F(CpuGroupTest, ObjectsSitUnderTheGroupInOidOrder) {
  EXPECT_EQ(m_group->key().get_printable(), "1.3.6.1.4.1.60000.1");
  EXPECT_EQ(objectKeys(), (std::vector<std::string>{kCount, kMhz, kVendor, kModel, kUsageOids[0], kUsageOids[1],
                                            kUsageOids[2], kUsageOids[3]}));
}

TEST_F(CpuGroupTest, FirstReadAnswersTheFirstProcessorOfTheList) {
  m_host.edit()->cpuInfoList.always({cpuInfo("GenuineIntel", "Xeon(R) Gold", 2400),
                                     cpuInfo("OtherVendor", "Other", 1200), cpuInfo("x", "y", 1)});
  EXPECT_EQ(readInfo(), (std::vector<std::string>{"3", "2400", "GenuineIntel", "Xeon(R) Gold"}));
  EXPECT_EQ(callsOf(test::Call::CpuInfoListGet), 1u);
  EXPECT_EQ(callsOf(test::Call::CpuInfoListDestroy), 1u);
}

TEST_F(CpuGroupTest, ScalarOidWithInstanceZeroAppendedIsNoSuchInstance) {
  const Snmp_pp::Vb vb = getFrom(m_group.object(kVendor), "1.3.6.1.4.1.60000.1.3.0");
  EXPECT_EQ(vb.get_syntax(), Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE);
}

// Each step reads all four scalars at a clock offset from the first read.
struct InfoStep {
  std::uint64_t nAtMs;
  int nListStatus;  // of a query made at this step
  std::vector<sigar_cpu_info_t> list;
  std::vector<std::string> values;  // count, MHz, vendor, model
  unsigned long nQueriesSoFar;
  std::vector<std::string> logLines;  // all so far
};

struct InfoCase {
  const char* pszName;
  std::vector<InfoStep> steps;
};

TEST(CpuGroupInfo, RefreshesAtMostOncePerTenSecondsAndKeepsValuesOnFailure) {
  const std::vector<sigar_cpu_info_t> a = {cpuInfo("VendorA", "ModelA", 2000)};
  const std::vector<sigar_cpu_info_t> b = {cpuInfo("VendorB", "ModelB", 3000), cpuInfo("VendorB", "ModelB", 3000)};
  const std::vector<std::string> aValues = {"1", "2000", "VendorA", "ModelA"};
  const std::vector<std::string> bValues = {"2", "3000", "VendorB", "ModelB"};
  const std::vector<std::string> initial = {"0", "0", "", ""};
  const std::string failedEio = "1 sigar_cpu_info_list_get(): (5)";
  const InfoCase cases[] = {
      {"throttle boundary", {{0, 0, a, aValues, 1, {}}, {9999, 0, b, aValues, 1, {}}, {10000, 0, b, bValues, 2, {}}}},
      {"failed first query leaves initial values and waits a full interval",
       {{0, EIO, a, initial, 1, {failedEio}}, {9999, 0, a, initial, 1, {failedEio}}, {10000, 0, a, aValues, 2, {failedEio}}}},
      {"failed later query keeps the last values",
       {{0, 0, a, aValues, 1, {}}, {10000, EIO, b, aValues, 2, {failedEio}}, {15000, 0, b, aValues, 2, {failedEio}}}},
      {"empty list sets the count only", {{0, 0, b, bValues, 1, {}}, {10000, 0, {}, {"0", "3000", "VendorB", "ModelB"}, 2, {}}}},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedGroup<CCpuGroup> g(50000);
    for (const InfoStep& step : c.steps) {
      SCOPED_TRACE(step.nAtMs);
      if (step.nListStatus == 0) {
        g.host.edit()->cpuInfoList.always(step.list);
      } else {
        g.host.edit()->cpuInfoList.alwaysFail(step.nListStatus);
      }
      g.clock.set(50000 + step.nAtMs);
      std::vector<std::string> values;
      for (const char* pszOid : kInfoOids) values.push_back(printed(getFrom(g.group.object(pszOid), pszOid)));
      EXPECT_EQ(values, step.values);
      EXPECT_EQ(callsOf(test::Call::CpuInfoListGet), step.nQueriesSoFar);
      EXPECT_EQ(callsOf(test::Call::CpuInfoListDestroy), step.nQueriesSoFar - g.log.lines().size());
      EXPECT_EQ(g.log.lines(), step.logLines);
    }
  }
}

TEST_F(CpuGroupTest, TwoWorkersReadingTheInformationTogetherCauseOneQuery) {
  m_host.edit()->cpuInfoList.always({cpuInfo("GenuineIntel", "Xeon", 2400), cpuInfo("GenuineIntel", "Xeon", 2400)});
  hp::sysinfo::fake::FakeHost::instance().setCallDelay(std::chrono::milliseconds(20));
  const std::vector<std::string> expected = {"2", "2400", "GenuineIntel", "Xeon"};
  std::vector<std::string> first, second;
  std::thread worker1([&] { first = readInfo(); });
  std::thread worker2([&] { second = readInfo(); });
  worker1.join();
  worker2.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  EXPECT_EQ(callsOf(test::Call::CpuInfoListGet), 1u);
}

sigar_cpu_t cpuSample(sigar_uint64_t user, sigar_uint64_t sys, sigar_uint64_t idle) {
  sigar_cpu_t sample{};
  sample.user = user;
  sample.sys = sys;
  sample.idle = idle;
  sample.total = user + sys + idle;
  return sample;
}

// One tick: the sample the host answers (or its failure), then the four
// shares (combined, user, system, idle) and the new log lines.
struct Tick {
  int nStatus;
  sigar_cpu_t sample;
  std::vector<std::string> shares;
  std::vector<std::string> logLines;
};

struct UsageCase {
  const char* pszName;
  std::vector<Tick> ticks;
};

TEST(CpuGroupUsage, SharesCoverTheTimeBetweenTwoGoodSamples) {
  const std::vector<std::string> none = {"0", "0", "0", "0"};
  const sigar_cpu_t a = cpuSample(1000, 500, 8500);
  const sigar_cpu_t b = cpuSample(1250, 750, 9000);  // from a: 25 % user, 25 % sys, 50 % idle
  const std::vector<std::string> ab = {"50000", "25000", "25000", "50000"};
  const sigar_cpu_t c = cpuSample(1350, 750, 9300);  // from b: 25 % user, 75 % idle
  const std::vector<std::string> bc = {"25000", "25000", "0", "75000"};
  const std::vector<std::string> ac = {"42857", "25000", "17857", "57142"};  // 350, 250, 800 of 1400
  const sigar_cpu_t bBack = cpuSample(1300, 700, 8900);  // total went back: nothing to share out
  const std::vector<std::string> bBackC = {"20000", "10000", "10000", "80000"};  // 50, 50, 400 of 500
  const UsageCase cases[] = {
      {"first sample publishes nothing", {{0, a, none, {}}, {0, b, ab, {}}, {0, c, bc, {}}}},
      {"failed first sample: the next tick samples first again",
       {{EIO, {}, none, {"1 sigar_cpu_get(): (5)"}}, {0, a, none, {}}, {0, b, ab, {}}}},
      {"failed later sample: the next shares span two ticks",
       {{0, a, none, {}}, {EAGAIN, {}, none, {"1 sigar_cpu_get(): (11)"}}, {0, c, ac, {}}}},
      {"failed later sample keeps the shares",
       {{0, a, none, {}}, {0, b, ab, {}}, {EIO, {}, ab, {"1 sigar_cpu_get(): (5)"}}}},
      {"failed calculation keeps the shares and moves the sample on",
       {{0, a, none, {}}, {0, b, ab, {}}, {0, bBack, ab, {"1 sigar_cpu_perc_calculate(): (20002)"}}, {0, c, bBackC, {}}}},
  };
  for (const UsageCase& uc : cases) {
    SCOPED_TRACE(uc.pszName);
    test::ScriptedGroup<CCpuGroup> g;
    std::size_t nLogSeen = 0;
    for (std::size_t i = 0; i < uc.ticks.size(); ++i) {
      SCOPED_TRACE("tick " + std::to_string(i + 1));
      const Tick& tick = uc.ticks[i];
      if (tick.nStatus == 0) {
        g.host.edit()->cpu.always(tick.sample);
      } else {
        g.host.edit()->cpu.alwaysFail(tick.nStatus);
      }
      g.group->updateCpuUsage();
      std::vector<std::string> shares;
      for (const char* pszOid : kUsageOids) shares.push_back(printed(getFrom(g.group.object(pszOid), pszOid)));
      EXPECT_EQ(shares, tick.shares);
      const std::vector<std::string> lines = g.log.lines();
      EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(nLogSeen), lines.end()), tick.logLines);
      nLogSeen = lines.size();
    }
    EXPECT_EQ(callsOf(test::Call::CpuGet), uc.ticks.size());
  }
}

TEST_F(CpuGroupTest, ReadingUsageSharesQueriesNothing) {
  m_group->updateCpuUsage();
  readUsage();
  readUsage();
  EXPECT_EQ(callsOf(test::Call::CpuGet), 1u);
  EXPECT_EQ(callsOf(test::Call::CpuInfoListGet), 0u);
}

}  // namespace
}  // namespace zph_net
