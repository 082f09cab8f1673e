// The network-interface table of the running agent, started inside a private
// network namespace that the test makes: a veth pair with its IPv4 end in the
// agent's namespace and its other end in a second namespace of the test's,
// and a second pair whose end in the agent's namespace is up without an IPv4
// address. Packets travel only between these two namespaces. Needs root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* IP = "/usr/sbin/ip";
constexpr const char* ENTRY = "1.3.6.1.4.1.60000.5.1";
// The published counters in their order, then rx_missed_errors: the drop
// count is /proc/net/dev's, which adds the packets the card missed.
const char* const COUNTER_FILES[] = {"rx_packets", "tx_packets", "rx_errors",       "tx_errors",
                                     "rx_dropped", "tx_dropped", "rx_missed_errors"};
constexpr std::size_t RX_DROPPED = 4;

bool ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{IP};
  argv.insert(argv.end(), args.begin(), args.end());
  TempDir workDir;
  const RunResult result = runProgram(argv, workDir.path(), std::chrono::seconds(60));
  return result.status.exited && result.status.code == 0;
}

std::vector<std::string> inNamespace(const std::string& name) { return {IP, "netns", "exec", name}; }

// Two namespaces, named after the pid so parallel runs do not meet, removed
// with their links when the object goes.
class NamespacePair {
 public:
  NamespacePair()
      : agentSide("hpe2ea" + std::to_string(getpid())),
        peerSide("hpe2eb" + std::to_string(getpid())),
        addressed("hpva" + std::to_string(getpid())),
        addressedPeer("hpvb" + std::to_string(getpid())),
        unaddressed("hpna" + std::to_string(getpid())),
        unaddressedPeer("hpnb" + std::to_string(getpid())) {
    made_ = ip({"netns", "add", agentSide}) && ip({"netns", "add", peerSide}) && noIpv6(agentSide) &&
            noIpv6(peerSide) && ip({"-n", agentSide, "link", "set", "lo", "up"}) &&
            pair(addressed, addressedPeer) && pair(unaddressed, unaddressedPeer) &&
            ip({"-n", agentSide, "address", "add", "10.200.0.1/24", "dev", addressed}) &&
            ip({"-n", peerSide, "address", "add", "10.200.0.2/24", "dev", addressedPeer}) &&
            up(agentSide, addressed) && up(peerSide, addressedPeer) && up(agentSide, unaddressed) &&
            up(peerSide, unaddressedPeer);
  }
  ~NamespacePair() {
    ip({"netns", "delete", agentSide});
    ip({"netns", "delete", peerSide});
  }
  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;

  bool made() const { return made_; }

  // The counters of a link in the agent's namespace, as its sysfs shows them.
  std::vector<std::string> sysfsCounters(const std::string& link) const {
    std::vector<std::string> argv = inNamespace(agentSide);
    argv.push_back("/bin/cat");
    for (const char* file : COUNTER_FILES) argv.push_back("/sys/class/net/" + link + "/statistics/" + file);
    TempDir workDir;
    const RunResult result = runProgram(argv, workDir.path(), std::chrono::seconds(60));
    std::vector<std::string> values;
    std::size_t start = 0;
    for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
      values.push_back(result.output.substr(start, end - start));
    }
    if (values.size() != std::size(COUNTER_FILES)) return values;
    values[RX_DROPPED] = std::to_string(std::stoull(values[RX_DROPPED]) + std::stoull(values.back()));
    values.pop_back();
    return values;
  }

  const std::string agentSide, peerSide;
  const std::string addressed, addressedPeer, unaddressed, unaddressedPeer;

 private:
  // No IPv6 means no neighbour discovery packets of its own: the counters move
  // only with the test's pings.
  static bool noIpv6(const std::string& ns) {
    return ip({"netns", "exec", ns, "/bin/sh", "-c",
               "echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6 && "
               "echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6"});
  }
  bool pair(const std::string& here, const std::string& there) const {
    return ip({"link", "add", here, "netns", agentSide, "type", "veth", "peer", "name", there, "netns", peerSide});
  }
  static bool up(const std::string& ns, const std::string& link) {
    return ip({"-n", ns, "link", "set", link, "up"});
  }

  bool made_ = false;
};

// The table's rows by name: column number to value.
using Rows = std::map<std::string, std::map<std::uint64_t, std::string>>;

Rows walkTable(const SnmpTools& tools, const std::string& community) {
  const Answer answer = ask(tools, "snmpwalk", e2e::community("2c", community), {ENTRY});
  std::map<std::uint64_t, std::map<std::uint64_t, std::string>> byIndex;
  for (const Binding& binding : answer.bindings) {
    const std::vector<std::uint64_t> arcs = arcsBelow(binding.oid, ENTRY);
    if (arcs.size() == 2) byIndex[arcs[1]][arcs[0]] = binding.value;
  }
  Rows rows;
  for (const auto& row : byIndex) rows[row.second.count(2) ? row.second.at(2) : "?"] = row.second;
  return rows;
}

std::vector<std::string> counterCells(const std::map<std::uint64_t, std::string>& row) {
  std::vector<std::string> cells;
  for (std::uint64_t column = 6; column <= 11; ++column) cells.push_back(row.count(column) ? row.at(column) : "-");
  return cells;
}

class NetInterfaceTableE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ASSERT_TRUE(links_.made()) << "could not make the namespaces and links";
    config_.port = freeUdpPort();
    sandbox_.writeConfig(config_);
    ASSERT_TRUE(sandbox_.startWith(inNamespace(links_.agentSide)));
    tools_.reset(new SnmpTools(config_.port, inNamespace(links_.agentSide)));
    ASSERT_TRUE(pollEvery(std::chrono::milliseconds(200), std::chrono::seconds(30), [this] {
      return ask(*tools_, "snmpget", community("2c", config_.community), {"1.3.6.1.2.1.1.1.0"}).ok();
    })) << sandbox_.output();
  }
  void TearDown() override {
    if (sandbox_.running()) {
      EXPECT_TRUE(sandbox_.stop().exited);
    }
  }

  NamespacePair links_;
  AgentSandbox sandbox_;
  AgentConfig config_;
  std::unique_ptr<SnmpTools> tools_;
};

TEST_F(NetInterfaceTableE2eTest, RowsShowAddressNetmaskUpValueAndTheLinkCounters) {
  Rows rows;
  // Carrier comes a moment after both ends are up; the table shows it at a
  // rebuild at most a second later.
  const bool carrier = pollEvery(std::chrono::milliseconds(250), std::chrono::seconds(30), [&] {
    rows = walkTable(*tools_, config_.community);
    return rows.count(links_.addressed) && rows[links_.addressed][5] == "1";
  });
  ASSERT_TRUE(carrier) << "no row of " << links_.addressed << " with up value 1";
  EXPECT_EQ(rows.size(), 2u) << "the two links in the agent's namespace, never the loopback";
  EXPECT_EQ(rows.count("lo"), 0u);
  ASSERT_EQ(rows.count(links_.unaddressed), 1u);
  EXPECT_EQ(rows[links_.addressed][3], "10.200.0.1");
  EXPECT_EQ(rows[links_.addressed][4], "255.255.255.0");
  EXPECT_EQ(rows[links_.unaddressed][3], "0.0.0.0");
  EXPECT_EQ(rows[links_.unaddressed][4], "0.0.0.0");
  EXPECT_EQ(rows[links_.unaddressed][5], "0") << "up and running, but without an IPv4 address";

  std::vector<std::string> ping = inNamespace(links_.peerSide);
  ping.insert(ping.end(), {"/usr/bin/ping", "-c", "4", "-i", "0.2", "-W", "5", "10.200.0.1"});
  TempDir workDir;
  const RunResult pinged = runProgram(ping, workDir.path(), std::chrono::seconds(60));
  ASSERT_TRUE(pinged.status.exited && pinged.status.code == 0) << pinged.output;

  // The counters are quiet after the pings; within a rebuild or two the table
  // holds exactly what sysfs shows.
  std::vector<std::string> published, sysfs;
  const bool equal = pollEvery(std::chrono::milliseconds(250), std::chrono::seconds(30), [&] {
    sysfs = links_.sysfsCounters(links_.addressed);
    published = counterCells(walkTable(*tools_, config_.community)[links_.addressed]);
    return published == sysfs;
  });
  EXPECT_TRUE(equal) << "table " << testing::PrintToString(published) << ", sysfs " << testing::PrintToString(sysfs);
  ASSERT_EQ(published.size(), 6u);
  EXPECT_GE(std::stoull(published[0]), 4u) << "the four echo requests were received";
  EXPECT_GE(std::stoull(published[1]), 4u) << "the four echo replies were sent";
}

}  // namespace
}  // namespace e2e
