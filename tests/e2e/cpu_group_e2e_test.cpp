// The CPU group of the running agent against this machine: the processor
// facts from /proc/cpuinfo and the usage shares the run loop's tick stores.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* CPU_GROUP = "1.3.6.1.4.1.60000.1";
const std::vector<std::string> GROUP_OIDS = {"1.3.6.1.4.1.60000.1.1",   "1.3.6.1.4.1.60000.1.2",
                                             "1.3.6.1.4.1.60000.1.3",   "1.3.6.1.4.1.60000.1.4",
                                             "1.3.6.1.4.1.60000.1.5.1", "1.3.6.1.4.1.60000.1.5.2",
                                             "1.3.6.1.4.1.60000.1.5.3", "1.3.6.1.4.1.60000.1.5.4"};
const std::vector<std::string> SHARE_OIDS(GROUP_OIDS.begin() + 4, GROUP_OIDS.end());

// The processor facts as the host layer defines them: one processor per
// "processor" block; vendor, model and clock of the first block, the clock
// from cpufreq's rated maximum when the kernel offers it.
struct CpuFacts {
  int count = 0;
  std::string vendor;
  std::string model;
  int mhz = 0;
  bool ratedClock = false;  // cpufreq's base clock, which does not move
};

std::string fieldValue(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return "";
  const std::size_t start = line.find_first_not_of(" \t", colon + 1);
  return start == std::string::npos ? ""
                                    : line.substr(start, line.find_last_not_of(" \t") + 1 - start);
}

std::string fieldName(const std::string& line) {
  const std::string head = line.substr(0, line.find(':'));
  return head.substr(0, head.find_last_not_of(" \t") + 1);
}

// "2599.998" -> 2600
int roundedMhz(const std::string& text) {
  return static_cast<int>(std::lround(std::strtod(text.c_str(), nullptr)));
}

CpuFacts readCpuFacts() {
  CpuFacts facts;
  std::string firstProcessor;
  std::istringstream lines(readFile("/proc/cpuinfo"));
  for (std::string line; std::getline(lines, line);) {
    const std::string name = fieldName(line);
    if (name == "processor" && ++facts.count == 1) firstProcessor = fieldValue(line);
    if (facts.count != 1) continue;
    if (name == "vendor_id") facts.vendor = fieldValue(line);
    if (name == "model name") facts.model = fieldValue(line);
    if (name == "cpu MHz") facts.mhz = roundedMhz(fieldValue(line));
  }
  std::ifstream rated("/sys/devices/system/cpu/cpu" + firstProcessor + "/cpufreq/base_frequency");
  long kiloHertz = 0;
  if (rated >> kiloHertz) {
    facts.mhz = static_cast<int>(kiloHertz / 1000);
    facts.ratedClock = true;
  }
  return facts;
}

// Processors this process may run on, and its children with it.
long long usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return readCpuFacts().count;
  return CPU_COUNT(&set);
}

struct Shares {
  long long busy = -1, user = -1, sys = -1, idle = -1;

  bool published() const { return busy + user + sys + idle > 0; }
  std::string text() const {
    return "busy " + std::to_string(busy) + ", user " + std::to_string(user) + ", sys " +
           std::to_string(sys) + ", idle " + std::to_string(idle);
  }
};

Shares readShares(const SnmpTools& tools, const std::vector<std::string>& credentials) {
  const Answer answer = ask(tools, "snmpget", credentials, SHARE_OIDS);
  Shares shares;
  if (!answer.ok() || answer.bindings.size() != 4) return shares;
  shares.busy = integerOf(answer.bindings[0]);
  shares.user = integerOf(answer.bindings[1]);
  shares.sys = integerOf(answer.bindings[2]);
  shares.idle = integerOf(answer.bindings[3]);
  return shares;
}

// Shares of one interval, in thousandths of a percent: each within 0..100000,
// busy and idle never above the whole, user and system part of busy (one
// unit of slack for the separate truncations), and the time neither busy nor
// idle (interrupts, stolen time) a minor part.
void expectPlausible(const Shares& s) {
  SCOPED_TRACE(s.text());
  for (long long share : {s.busy, s.user, s.sys, s.idle}) {
    EXPECT_GE(share, 0);
    EXPECT_LE(share, 100000);
  }
  EXPECT_LE(s.busy + s.idle, 100000);
  EXPECT_GE(s.busy + s.idle, 50000);
  EXPECT_LE(s.user + s.sys, s.busy + 1);
}

// A shell spinning in a loop of built-ins: one processor kept busy, no child.
class CpuBurners {
 public:
  explicit CpuBurners(int count) {
    for (int i = 0; i < count; ++i) {
      burners_.push_back(std::make_unique<ChildProcess>());
      burners_.back()->start({"/bin/sh", "-c", "while :; do :; done"}, dir_.path(), "/dev/null",
                             "/dev/null");
    }
  }
  ~CpuBurners() {
    for (auto& burner : burners_) {
      burner->sendSignal(SIGKILL);
      burner->wait(std::chrono::seconds(10));
    }
  }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<ChildProcess>> burners_;
};

class CpuGroupE2e : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(startAgent(sandbox_, config_)); }
  void TearDown() override { EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0); }

  std::vector<std::string> v2c() const { return community("2c", config_.community); }
  std::vector<std::string> admin() const {
    return usmAuthPriv("admin", config_.adminAuth, config_.adminPriv);
  }

  AgentConfig config_;
  AgentSandbox sandbox_;
};

TEST_F(CpuGroupE2e, EveryManagerWalksTheMachinesProcessorFactsFromProcCpuinfo) {
  const CpuFacts before = readCpuFacts();
  const SnmpTools tools(config_.port);
  const struct {
    const char* name;
    std::vector<std::string> credentials;
  } managers[] = {{"v2c", v2c()},
                  {"v3 guest noAuthNoPriv", usmNoAuth("guest")},
                  {"v3 admin authPriv", admin()}};
  for (const auto& manager : managers) {
    const Answer walk = ask(tools, "snmpwalk", manager.credentials, {CPU_GROUP});
    const CpuFacts after = readCpuFacts();
    SCOPED_TRACE(std::string(manager.name) + "\n" + walk.run.output);
    ASSERT_TRUE(walk.ok());
    ASSERT_EQ(walk.bindings.size(), GROUP_OIDS.size());
    for (std::size_t i = 0; i < GROUP_OIDS.size(); ++i) {
      EXPECT_EQ(walk.bindings[i].oid, GROUP_OIDS[i]);
      EXPECT_EQ(walk.bindings[i].type, i == 2 || i == 3 ? "STRING" : "INTEGER");
    }
    EXPECT_EQ(integerOf(walk.bindings[0]), before.count);
    const long long mhz = integerOf(walk.bindings[1]);
    if (before.ratedClock) {
      EXPECT_EQ(mhz, before.mhz);
    } else {  // "cpu MHz" may move between our reads and the agent's
      EXPECT_TRUE(mhz == before.mhz || mhz == after.mhz) << before.mhz << " or " << after.mhz;
    }
    EXPECT_EQ(walk.bindings[2].value, before.vendor);
    EXPECT_EQ(walk.bindings[3].value, before.model);
  }
}

TEST_F(CpuGroupE2e, TheScalarsWithAnInstanceSuffixAreNoSuchInstance) {
  std::vector<std::string> suffixed;
  for (const std::string& oid : GROUP_OIDS) suffixed.push_back(oid + ".0");
  const SnmpTools tools(config_.port);
  for (const auto& credentials : {v2c(), usmNoAuth("guest")}) {
    const Answer get = ask(tools, "snmpget", credentials, suffixed);
    SCOPED_TRACE(get.run.output);
    EXPECT_TRUE(get.ok());
    ASSERT_EQ(get.bindings.size(), suffixed.size());
    for (std::size_t i = 0; i < suffixed.size(); ++i) {
      EXPECT_EQ(get.bindings[i].oid, suffixed[i]);
      EXPECT_EQ(get.bindings[i].value, NO_SUCH_INSTANCE);
    }
  }
}

// The first tick only takes a sample; the shares appear with the second,
// which comes more than 2.5 s after the first. Processors kept busy by
// burners of our own drive the idle share down, whatever else the machine
// runs at the time.
TEST(CpuUsageE2e, SharesAre0UntilTheSecondTickThenPlausibleAndBurnersRaiseTheBusyShare) {
  AgentSandbox sandbox;
  AgentConfig config;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(startAgent(sandbox, config));
  const SnmpTools tools(config.port);
  const auto v2c = community("2c", config.community);

  const Shares first = readShares(tools, v2c);
  if (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(2500)) {
    EXPECT_EQ(first.text(), (Shares{0, 0, 0, 0}.text()));
  }

  Shares quiet;
  EXPECT_TRUE(pollEvery(std::chrono::milliseconds(200), std::chrono::seconds(20), [&] {
    quiet = readShares(tools, v2c);
    return quiet.published();
  }));
  expectPlausible(quiet);

  // Burners run only on the processors this test may use (a run pinned to a
  // few of them leaves the others to the rest of the machine), so the shares
  // they force are that part of the whole.
  const long long processors = readCpuFacts().count;
  const long long usable = std::min<long long>(usableProcessors(), processors);
  const long long idleAtMost = 100000 * (processors - usable) / processors + 20000;
  const long long busyAtLeast = 60000 * usable / processors;
  Shares burning;
  {
    const CpuBurners burners(static_cast<int>(usable));
    EXPECT_TRUE(pollEvery(std::chrono::milliseconds(200), std::chrono::seconds(30),
                          [&] {
                            burning = readShares(tools, v2c);
                            return burning.idle >= 0 && burning.idle <= idleAtMost &&
                                   burning.busy >= busyAtLeast;
                          }))
        << "before: " << quiet.text() << "\nwhile burning: " << burning.text();
  }
  expectPlausible(burning);
  EXPECT_EQ(sandbox.stop(SIGTERM).code, 0);
}

}  // namespace
}  // namespace e2e
