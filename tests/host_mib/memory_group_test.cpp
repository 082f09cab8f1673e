#include "host_mib/memory_group.h"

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

using hp::sysinfo::fake::memoryOf;
using hp::sysinfo::fake::swapOf;
using test::callsOf;
using test::getFrom;
using test::printed;

constexpr const char* kMemOids[] = {"1.3.6.1.4.1.60000.2.1", "1.3.6.1.4.1.60000.2.2", "1.3.6.1.4.1.60000.2.3",
                                    "1.3.6.1.4.1.60000.2.4"};
constexpr const char* kSwapOids[] = {"1.3.6.1.4.1.60000.2.5.1", "1.3.6.1.4.1.60000.2.5.2",
                                     "1.3.6.1.4.1.60000.2.5.3", "1.3.6.1.4.1.60000.2.5.4"};
constexpr unsigned long long kGiB = 1ULL << 30;

using Values = std::vector<std::string>;

sigar_mem_t memoryWithPercent(double dUsedPercent) {
  sigar_mem_t mem = memoryOf(16 * kGiB, 6 * kGiB);
  mem.used_percent = dUsedPercent;
  return mem;
}

class MemoryGroupTest : public ::testing::Test {
 protected:
  template <std::size_t N>
  Values readAll(const char* const (&oids)[N]) {
    Values values;
    for (const char* pszOid : oids) values.push_back(printed(getFrom(m_group.object(pszOid), pszOid)));
    return values;
  }
  Values readMem() { return readAll(kMemOids); }
  Values readSwap() { return readAll(kSwapOids); }

  test::ScriptedHost m_host;
  test::LogCapture m_log;
  test::FakeClock m_clock{100000};
  test::OwnedGroup<CMemoryGroup> m_group{new CMemoryGroup(m_clock.source())};
};

TEST_F(MemoryGroupTest, ScalarsSitUnderTheGroupInOidOrder) {
  Values keys;
  for (Agentpp::MibEntry* pObject : m_group->objects()) keys.push_back(pObject->key().get_printable());
  Values expected(std::begin(kMemOids), std::end(kMemOids));
  expected.insert(expected.end(), std::begin(kSwapOids), std::end(kSwapOids));
  EXPECT_EQ(m_group->key().get_printable(), "1.3.6.1.4.1.60000.2");
  EXPECT_EQ(keys, expected);
}

TEST_F(MemoryGroupTest, ScalarsAnswerZeroBeforeAnySuccessfulQuery) {
  m_host.edit()->mem.alwaysFail(EIO);
  m_host.edit()->swap.alwaysFail(EIO);
  EXPECT_EQ(readMem(), (Values{"0", "0", "0", "0"}));
  EXPECT_EQ(readSwap(), (Values{"0", "0", "0", "0"}));
  EXPECT_EQ(getFrom(m_group.object(kMemOids[0]), "1.3.6.1.4.1.60000.2.1.0").get_syntax(),
            Snmp_pp::sNMP_SYNTAX_NOSUCHINSTANCE);
}

struct FigureCase {
  const char* pszName;
  sigar_mem_t mem;
  sigar_swap_t swap;
  Values memValues;   // total, used, free MB, used thousandths of a percent
  Values swapValues;  // the same for swap
};

TEST(MemoryGroupFigures, MegabytesAndThousandthsOfAPercent) {
  sigar_mem_t unevenMem = memoryOf(1535 * 1024, 1536 * 1024);  // KiB-sized byte counts round half up
  unevenMem.actual_free = 524287;
  const FigureCase cases[] = {
      {"16 GiB with 6 GiB used", memoryWithPercent(37.5), swapOf(4 * kGiB, 1 * kGiB),
       {"16384", "6144", "10240", "37500"}, {"4096", "1024", "3072", "25000"}},
      {"used percent truncated, never rounded up", memoryWithPercent(45.6789), swapOf(3, 1),
       {"16384", "6144", "10240", "45678"}, {"0", "0", "0", "33334"}},
      {"all memory in use", memoryWithPercent(100.0), swapOf(4 * kGiB, 4 * kGiB),
       {"16384", "6144", "10240", "100000"}, {"4096", "4096", "0", "100000"}},
      {"host without swap", memoryWithPercent(0.0), swapOf(0, 0), {"16384", "6144", "10240", "0"},
       {"0", "0", "0", "0"}},
      {"half megabytes", unevenMem, swapOf(1536 * 1024, 1535 * 1024), {"1", "2", "0", "100065"},
       {"2", "1", "0", "99935"}},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedGroup<CMemoryGroup> g;
    g.host.edit()->mem.always(c.mem);
    g.host.edit()->swap.always(c.swap);
    Values mem, swap;
    for (const char* pszOid : kMemOids) mem.push_back(printed(getFrom(g.group.object(pszOid), pszOid)));
    for (const char* pszOid : kSwapOids) swap.push_back(printed(getFrom(g.group.object(pszOid), pszOid)));
    EXPECT_EQ(mem, c.memValues);
    EXPECT_EQ(swap, c.swapValues);
  }
}

// One read of a scalar at a clock offset, with what the host answers a query
// made then, and the query counts and log lines after it.
struct ReadStep {
  std::uint64_t nAtMs;
  const char* pszOid;
  int nStatus;  // of a query made at this step; 0 answers the step's size
  unsigned long long nTotalGiB;
  const char* pszAnswer;
  unsigned long nMemQueries;
  unsigned long nSwapQueries;
  Values logLines;  // all so far
};

struct ThrottleCase {
  const char* pszName;
  std::vector<ReadStep> steps;
};

TEST(MemoryGroupThrottles, EachRecordAtMostOncePerSecondAndApartFromTheOther) {
  const char* pszMem = kMemOids[0];
  const char* pszSwap = kSwapOids[0];
  const std::string memFail = "1 sigar_mem_get(): (5)";
  const std::string swapFail = "1 sigar_swap_get(): (5)";
  const ThrottleCase cases[] = {
      {"memory boundary",
       {{0, pszMem, 0, 8, "8192", 1, 0, {}}, {999, pszMem, 0, 4, "8192", 1, 0, {}},
        {1000, pszMem, 0, 4, "4096", 2, 0, {}}}},
      {"swap read right after a memory read still queries swap",
       {{0, pszMem, 0, 8, "8192", 1, 0, {}}, {1, pszSwap, 0, 2, "2048", 1, 1, {}},
        {999, pszMem, 0, 4, "8192", 1, 1, {}}, {1000, pszSwap, 0, 4, "2048", 1, 1, {}},
        {1001, pszSwap, 0, 4, "4096", 1, 2, {}}}},
      {"memory read does not advance the swap refresh",
       {{0, pszSwap, 0, 2, "2048", 0, 1, {}}, {500, pszMem, 0, 8, "8192", 1, 1, {}},
        {1000, pszSwap, 0, 4, "4096", 1, 2, {}}}},
      {"failed swap query keeps the values, logs once per interval, leaves memory alone",
       {{0, pszSwap, 0, 2, "2048", 0, 1, {}}, {1000, pszSwap, EIO, 0, "2048", 0, 2, {swapFail}},
        {1500, pszSwap, EIO, 0, "2048", 0, 2, {swapFail}}, {1600, pszMem, 0, 8, "8192", 1, 2, {swapFail}},
        {2000, pszSwap, 0, 4, "4096", 1, 3, {swapFail}}}},
      {"failed first memory query answers zero and waits a full interval",
       {{0, pszMem, EIO, 0, "0", 1, 0, {memFail}}, {999, pszMem, 0, 8, "0", 1, 0, {memFail}},
        {1000, pszMem, 0, 8, "8192", 2, 0, {memFail}}}},
  };
  for (const ThrottleCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    test::ScriptedGroup<CMemoryGroup> g(50000);
    for (const ReadStep& step : c.steps) {
      SCOPED_TRACE(step.nAtMs);
      {
        auto script = g.host.edit();
        if (step.nStatus != 0) {
          script->mem.alwaysFail(step.nStatus);
          script->swap.alwaysFail(step.nStatus);
        } else {
          script->mem.always(memoryOf(step.nTotalGiB * kGiB, 0));
          script->swap.always(swapOf(step.nTotalGiB * kGiB, 0));
        }
      }
      g.clock.set(50000 + step.nAtMs);
      EXPECT_EQ(printed(getFrom(g.group.object(step.pszOid), step.pszOid)), step.pszAnswer);
      EXPECT_EQ(callsOf(test::Call::MemGet), step.nMemQueries);
      EXPECT_EQ(callsOf(test::Call::SwapGet), step.nSwapQueries);
      EXPECT_EQ(g.log.lines(), step.logLines);
    }
  }
}

TEST_F(MemoryGroupTest, OneReadOfAllFourMemoryScalarsQueriesOnce) {
  m_host.edit()->mem.always(memoryWithPercent(37.5));
  EXPECT_EQ(readMem(), (Values{"16384", "6144", "10240", "37500"}));
  EXPECT_EQ(callsOf(test::Call::MemGet), 1u);
  EXPECT_EQ(callsOf(test::Call::SwapGet), 0u);
}

TEST_F(MemoryGroupTest, TwoWorkersReadingTogetherCauseOneQueryPerRecord) {
  m_host.edit()->mem.always(memoryWithPercent(37.5));
  m_host.edit()->swap.always(swapOf(4 * kGiB, 1 * kGiB));
  hp::sysinfo::fake::FakeHost::instance().setCallDelay(std::chrono::milliseconds(20));
  Values first, second;
  auto readBoth = [this](Values& values) {
    values = readMem();
    const Values swap = readSwap();
    values.insert(values.end(), swap.begin(), swap.end());
  };
  std::thread worker1([&] { readBoth(first); });
  std::thread worker2([&] { readBoth(second); });
  worker1.join();
  worker2.join();
  const Values expected = {"16384", "6144", "10240", "37500", "4096", "1024", "3072", "25000"};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  EXPECT_EQ(callsOf(test::Call::MemGet), 1u);
  EXPECT_EQ(callsOf(test::Call::SwapGet), 1u);
  EXPECT_EQ(hp::sysinfo::fake::FakeHost::instance().maxThreadsInside(), 1u);
}

}  // namespace
}  // namespace zph_net
