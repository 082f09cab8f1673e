// The process group of the running agent against this machine's processes:
// the table beside `ps -e`, its checksum index and order, the counts, and
// the white list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* TABLE = "1.3.6.1.4.1.60000.6.7";
constexpr const char* PID_COLUMN = "1.3.6.1.4.1.60000.6.7.3";
const std::vector<std::string> COUNT_OIDS = {"1.3.6.1.4.1.60000.6.1", "1.3.6.1.4.1.60000.6.2",
                                             "1.3.6.1.4.1.60000.6.3", "1.3.6.1.4.1.60000.6.4",
                                             "1.3.6.1.4.1.60000.6.5", "1.3.6.1.4.1.60000.6.6"};
constexpr int COLUMNS = 8;
constexpr auto POLL = std::chrono::milliseconds(250);
// A tick comes every 2.5 to 3 seconds; the deadlines leave room for a loaded machine.
constexpr auto TICKS_DEADLINE = std::chrono::seconds(20);

// c1.c2.n, compared as unsigned numbers.
struct Index {
  std::uint64_t c1 = 0, c2 = 0, n = 0;

  bool operator<(const Index& other) const {
    return std::tie(c1, c2, n) < std::tie(other.c1, other.c2, other.n);
  }
  std::string text() const {
    return std::to_string(c1) + "." + std::to_string(c2) + "." + std::to_string(n);
  }
};

Index indexOf(const std::string& name, const std::string& arguments, std::uint64_t n) {
  return {crc32Of(name), crc32Of(arguments), n};
}

std::string cell(int column, const Index& index) {
  return std::string(TABLE) + "." + std::to_string(column) + "." + index.text();
}

struct Row {
  std::map<int, Binding> cells;  // by column

  bool has(int column) const { return cells.count(column) != 0; }
  std::string text(int column) const { return has(column) ? cells.at(column).value : "<none>"; }
  long long number(int column) const { return has(column) ? integerOf(cells.at(column)) : -1; }
};

struct TableWalk {
  bool ok = false;
  std::string output;
  std::map<Index, Row> rows;
  std::map<int, std::vector<Index>> visits;  // by column, in walk order

  std::map<long long, Index> byPid() const {
    std::map<long long, Index> pids;
    for (const auto& [index, row] : rows) {
      if (row.has(3)) pids[row.number(3)] = index;
    }
    return pids;
  }
};

TableWalk walkTable(const SnmpTools& tools, const std::vector<std::string>& credentials,
                    const std::string& root = TABLE) {
  std::vector<std::string> options = credentials;
  options.push_back("-Cr25");
  const Answer answer = ask(tools, "snmpbulkwalk", options, {root});
  TableWalk walk;
  walk.ok = answer.ok();
  walk.output = answer.run.output;
  for (const Binding& binding : answer.bindings) {
    // The table ends the community's view: the walk's last binding says so.
    if (binding.value == END_OF_MIB_VIEW) continue;
    const std::vector<std::uint64_t> arcs = arcsBelow(binding.oid, TABLE);
    if (arcs.size() != 4) {
      walk.ok = false;
      continue;
    }
    const int column = static_cast<int>(arcs[0]);
    const Index index{arcs[1], arcs[2], arcs[3]};
    walk.rows[index].cells[column] = binding;
    walk.visits[column].push_back(index);
  }
  return walk;
}

struct Counts {
  std::vector<long long> values;  // total, idle, running, sleeping, stopped, zombie

  long long total() const { return values.empty() ? -1 : values[0]; }
  long long states() const {
    long long sum = 0;
    for (std::size_t i = 1; i < values.size(); ++i) sum += values[i];
    return sum;
  }
  bool operator==(const Counts& other) const { return values == other.values; }
};

Counts readCounts(const SnmpTools& tools, const std::vector<std::string>& credentials) {
  Counts counts;
  const Answer answer = ask(tools, "snmpget", credentials, COUNT_OIDS);
  if (!answer.ok() || answer.bindings.size() != COUNT_OIDS.size()) return counts;
  for (const Binding& binding : answer.bindings) counts.values.push_back(integerOf(binding));
  return counts;
}

// Copies of sleep under a name of the test's own, so that no other process
// on the machine shares their rows.
class Sleepers {
 public:
  explicit Sleepers(const std::string& name) : name_(name), path_(dir_.path() + "/" + name) {
    copyExecutable("/bin/sleep", path_);
  }

  const std::string& name() const { return name_; }

  pid_t start(const std::string& seconds) {
    children_.push_back(std::make_unique<ChildProcess>());
    children_.back()->start({path_, seconds}, dir_.path(), "/dev/null", "/dev/null");
    return children_.back()->pid();
  }

  // Ends the child and reaps it, so that it leaves no zombie behind.
  void end(pid_t pid) {
    for (auto& child : children_) {
      if (child->pid() == pid) {
        child->sendSignal(SIGKILL);
        child->wait(std::chrono::seconds(10));
      }
    }
  }

 private:
  TempDir dir_;
  std::string name_;
  std::string path_;
  std::vector<std::unique_ptr<ChildProcess>> children_;
};

std::string uniqueName(const std::string& prefix) { return prefix + std::to_string(getpid()); }

// Megabytes as the agent rounds them: to the nearest, a half upwards.
long long megabytes(long long bytes) { return (bytes + 524288) / 1048576; }

// Size and resident memory of a process, in bytes, from /proc/<pid>/statm.
std::pair<long long, long long> memoryOf(pid_t pid) {
  std::istringstream statm(readFile("/proc/" + std::to_string(pid) + "/statm"));
  long long sizePages = -1, residentPages = -1;
  statm >> sizePages >> residentPages;
  const long long page = sysconf(_SC_PAGESIZE);
  return {sizePages * page, residentPages * page};
}

std::string describe(const std::set<long>& pids) {
  std::string text;
  for (long pid : pids) {
    text += std::to_string(pid) + " " + readFile("/proc/" + std::to_string(pid) + "/comm");
  }
  return text;
}

class ProcessTableE2e : public testing::Test {
 protected:
  void SetUp() override {
    startedMs_ = wallClockMs();
    ASSERT_TRUE(startAgent(sandbox_, config_));
    listeningMs_ = wallClockMs();
    agentPid_ = pidOfExecutable(sandbox_.binary());
    ASSERT_GT(agentPid_, 0);
  }
  void TearDown() override { EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0); }

  static long long wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  std::vector<std::string> v2c() const { return community("2c", config_.community); }
  SnmpTools tools() const { return SnmpTools(config_.port); }

  // Polls until the cell of column 3 at index holds pid (or, with pid -1,
  // until there is no such row).
  bool pidCellBecomes(const Index& index, long long pid) {
    const SnmpTools snmp = tools();
    return pollEvery(POLL, TICKS_DEADLINE, [&] {
      const Answer get = ask(snmp, "snmpget", v2c(), {cell(3, index)});
      if (get.bindings.size() != 1) return false;
      return pid < 0 ? get.bindings[0].value == NO_SUCH_INSTANCE
                     : integerOf(get.bindings[0]) == pid;
    });
  }

  AgentConfig config_;
  AgentSandbox sandbox_;
  long long startedMs_ = 0;
  long long listeningMs_ = 0;
  pid_t agentPid_ = -1;
};

// A process that `ps -e` lists before and after the walk existed through the
// scan the walk read, when that scan came after the first `ps`: a child
// started after it shows that such a scan has run. Rows may still move while
// a walk crosses a scan, so a miss is tried again.
TEST_F(ProcessTableE2e, TheTableListsEveryProcessPsListsTheAgentAmongThem) {
  Sleepers markers(uniqueName("hpm"));
  const SnmpTools snmp = tools();
  TableWalk walk;
  std::set<long> missing;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::set<long> before = psPids();
    const std::string seconds = std::to_string(120 + attempt);
    const pid_t marker = markers.start(seconds);
    ASSERT_TRUE(pidCellBecomes(indexOf(markers.name(), seconds, 0), marker));
    walk = walkTable(snmp, v2c());
    const std::set<long> after = psPids();
    missing.clear();
    const std::map<long long, Index> listed = walk.byPid();
    for (long pid : before) {
      if (after.count(pid) != 0 && listed.count(pid) == 0) missing.insert(pid);
    }
    markers.end(marker);
    if (walk.ok && missing.empty()) break;
  }
  ASSERT_TRUE(walk.ok) << walk.output;
  EXPECT_TRUE(missing.empty()) << describe(missing);

  const std::map<long long, Index> listed = walk.byPid();
  ASSERT_EQ(listed.count(agentPid_), 1u);
  const Index agentIndex = listed.at(agentPid_);
  const Row& agent = walk.rows.at(agentIndex);
  EXPECT_EQ(agent.text(1), "hostprobe");
  EXPECT_EQ(agent.text(2), "");
  EXPECT_EQ(agentIndex.c1, crc32Of("hostprobe"));
  EXPECT_EQ(agentIndex.c2, 0u);
  EXPECT_TRUE(agent.number(4) == 'R' || agent.number(4) == 'S') << agent.number(4);
  // Start times come from whole-second boot time plus clock ticks.
  EXPECT_GE(agent.number(5), startedMs_ - 2000);
  EXPECT_LE(agent.number(5), listeningMs_ + 2000);
  EXPECT_GE(agent.number(8), agent.number(7));
  EXPECT_GT(agent.number(7), 0);
}

// Argument texts are published cut to 1,024 bytes (a little less when the
// cut would split a UTF-8 sequence) but indexed whole, so a text that may
// have been cut is only checked for its length.
TEST_F(ProcessTableE2e, EveryRowIsIndexedByTheChecksumsOfItsNameAndArguments) {
  constexpr std::size_t PUBLISHED_MAX = 1024;
  constexpr std::size_t SHORTEST_CUT = PUBLISHED_MAX - 3;
  const TableWalk walk = walkTable(tools(), v2c());
  ASSERT_TRUE(walk.ok) << walk.output;
  ASSERT_FALSE(walk.rows.empty());
  for (const auto& [index, row] : walk.rows) {
    if (!row.has(1) || !row.has(2)) continue;  // a walk crossing a scan
    SCOPED_TRACE(index.text() + " " + row.text(1) + " [" + row.text(2) + "]");
    EXPECT_EQ(index.c1, crc32Of(row.text(1)));
    EXPECT_LE(row.text(2).size(), PUBLISHED_MAX);
    if (row.text(2).size() < SHORTEST_CUT) {
      EXPECT_EQ(index.c2, crc32Of(row.text(2)));
    }
  }
}

// Net-SNMP checks that a walk's OIDs grow; this checks the order the table
// promises, c1 first, as unsigned numbers: with a few dozen processes some
// c1 lies above 2^31, where a signed order would differ.
TEST_F(ProcessTableE2e, AWalkVisitsRowsOrderedByC1ThenC2ThenN) {
  const TableWalk walk = walkTable(tools(), v2c());
  ASSERT_TRUE(walk.ok) << walk.output;
  ASSERT_EQ(walk.visits.size(), static_cast<std::size_t>(COLUMNS));
  for (const auto& [column, visits] : walk.visits) {
    SCOPED_TRACE("column " + std::to_string(column));
    for (std::size_t i = 1; i < visits.size(); ++i) {
      EXPECT_TRUE(visits[i - 1] < visits[i])
          << visits[i - 1].text() << " then " << visits[i].text();
    }
  }
  // Rows of processes with one name share their c1, so only distinct names
  // count: with 32 of them all below 2^31 by chance once in 2^32 walks.
  std::set<std::uint64_t> nameChecksums;
  for (const Index& index : walk.visits.at(1)) nameChecksums.insert(index.c1);
  const bool aboveSignedRange = nameChecksums.lower_bound(1ull << 31) != nameChecksums.end();
  if (nameChecksums.size() >= 32) {
    EXPECT_TRUE(aboveSignedRange);
  }
}

// The counts are stored right after the rows; a tick between our reads shows
// as a change, and the reading is taken again.
TEST_F(ProcessTableE2e, TheTotalEqualsTheRowCountAndTheStatesAddUpWithinIt) {
  const SnmpTools snmp = tools();
  Counts first, second;
  TableWalk walk;
  for (int attempt = 0; attempt < 6; ++attempt) {
    first = readCounts(snmp, v2c());
    walk = walkTable(snmp, v2c(), PID_COLUMN);
    second = readCounts(snmp, v2c());
    if (walk.ok && first == second && first.total() == static_cast<long long>(walk.rows.size())) {
      break;
    }
  }
  ASSERT_TRUE(walk.ok) << walk.output;
  EXPECT_EQ(first.total(), static_cast<long long>(walk.rows.size()));
  EXPECT_TRUE(first == second);
  EXPECT_GT(first.total(), 0);
  EXPECT_LE(first.states(), first.total());
}

// A freshly started child may still be running when a scan meets it, so the
// row is read once a scan has seen the child asleep; its memory is settled by then.
TEST_F(ProcessTableE2e, AChildAppearsWithinTwoTicksAndGoesAfterItEnds) {
  Sleepers sleepers(uniqueName("hpc"));
  const pid_t child = sleepers.start("120");
  const Index index = indexOf(sleepers.name(), "120", 0);
  ASSERT_TRUE(pidCellBecomes(index, child));

  TableWalk walk;
  const bool seenAsleep = pollEvery(POLL, TICKS_DEADLINE, [&] {
    walk = walkTable(tools(), v2c());
    return walk.ok && walk.rows.count(index) == 1 && walk.rows.at(index).number(4) == 'S';
  });
  ASSERT_TRUE(walk.ok) << walk.output;
  ASSERT_EQ(walk.rows.count(index), 1u);
  EXPECT_TRUE(seenAsleep);
  const Row& row = walk.rows.at(index);
  EXPECT_EQ(row.text(1), sleepers.name());
  EXPECT_EQ(row.text(2), "120");
  EXPECT_EQ(row.number(3), child);
  EXPECT_EQ(row.number(4), 'S');
  const auto [size, resident] = memoryOf(child);
  EXPECT_EQ(row.number(7), megabytes(resident));
  EXPECT_EQ(row.number(8), megabytes(size));

  sleepers.end(child);
  EXPECT_TRUE(pidCellBecomes(index, -1));
}

// A command line far longer than one response could carry: the row shows
// its first 1,024 bytes, indexed by the checksum of the whole, and bulk walks
// with SNMPv2c and SNMPv3 end as on any other table.
TEST_F(ProcessTableE2e, ALongCommandLineIsPublishedCutAndTheTableStaysWalkable) {
  Sleepers sleepers(uniqueName("hpl"));
  const std::string argument = std::string(70000, '0') + "120";  // sleep reads it as 120
  const pid_t child = sleepers.start(argument);
  const Index index = indexOf(sleepers.name(), argument, 0);
  ASSERT_TRUE(pidCellBecomes(index, child));

  const std::vector<std::pair<const char*, std::vector<std::string>>> managers = {
      {"SNMPv2c", v2c()}, {"SNMPv3 guest", usmNoAuth("guest")}};
  for (const auto& [manager, credentials] : managers) {
    const TableWalk walk = walkTable(tools(), credentials);
    ASSERT_TRUE(walk.ok) << manager << ": " << walk.output;
    ASSERT_EQ(walk.rows.count(index), 1u) << manager;
    const Row& row = walk.rows.at(index);
    EXPECT_EQ(row.text(2), argument.substr(0, 1024)) << manager;
    EXPECT_EQ(row.number(3), child) << manager;
  }
}

// Names of this test's own, so that agents and sleepers of tests running
// beside it stay out of the narrowed table.
TEST(ProcessWhiteListE2e, AWhiteListNarrowsTableAndCountsToTheListedNames) {
  const std::string agentName = uniqueName("hpwa");
  Sleepers listed(uniqueName("hpwl"));
  Sleepers unlisted(uniqueName("hpwu"));
  const pid_t first = listed.start("120");
  const pid_t second = listed.start("120");
  unlisted.start("120");

  AgentSandbox sandbox("hostprobe", agentName);
  AgentConfig config;
  config.whiteList = {agentName, listed.name()};
  ASSERT_TRUE(startAgent(sandbox, config));
  const pid_t agent = pidOfExecutable(sandbox.binary());
  const SnmpTools snmp(config.port);
  const auto v2c = community("2c", config.community);

  // Rows and counts agree once both come from the same scan.
  TableWalk walk;
  Counts counts;
  auto narrowedTo = [&](const std::set<long long>& pids) {
    return pollEvery(POLL, TICKS_DEADLINE, [&] {
      walk = walkTable(snmp, v2c);
      counts = readCounts(snmp, v2c);
      std::set<long long> listedPids;
      for (const auto& entry : walk.byPid()) listedPids.insert(entry.first);
      return walk.ok && listedPids == pids && walk.rows.size() == pids.size() &&
             counts.total() == static_cast<long long>(pids.size());
    });
  };
  ASSERT_TRUE(narrowedTo({agent, first, second})) << walk.output;
  EXPECT_EQ(counts.states(), 3);
  EXPECT_EQ(walk.rows.count(indexOf(agentName, "", 0)), 1u);
  const Index atZero = indexOf(listed.name(), "120", 0);
  const Index atOne = indexOf(listed.name(), "120", 1);
  ASSERT_EQ(walk.rows.count(atZero), 1u);
  ASSERT_EQ(walk.rows.count(atOne), 1u);
  EXPECT_EQ((std::set<long long>{walk.rows.at(atZero).number(3), walk.rows.at(atOne).number(3)}),
            (std::set<long long>{first, second}));

  // The survivor of the two takes n = 0.
  const long long survivor = walk.rows.at(atOne).number(3);
  listed.end(static_cast<pid_t>(walk.rows.at(atZero).number(3)));
  ASSERT_TRUE(narrowedTo({agent, survivor})) << walk.output;
  EXPECT_EQ(walk.rows.count(atOne), 0u);
  ASSERT_EQ(walk.rows.count(atZero), 1u);
  EXPECT_EQ(walk.rows.at(atZero).number(3), survivor);
  EXPECT_EQ(sandbox.stop(SIGTERM).code, 0);
}

}  // namespace
}  // namespace e2e
