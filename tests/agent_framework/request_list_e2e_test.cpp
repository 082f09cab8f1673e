// The request list and the MIB against Net-SNMP's tools on 127.0.0.1.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "agent_framework/snmp_counters.h"
#include "test_agent.h"
#include "tool_outcomes.h"

namespace {

using namespace hp_test;

class RequestListE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { agent = new TestAgent(3, 0, true); }
  static void TearDownTestSuite() {
    delete agent;
    agent = nullptr;
  }
  static std::string tool(const std::string& name, const std::string& options, const std::string& operands) {
    return run_tool(name, options, agent->port(), operands);
  }
  static TestAgent* agent;
};

TestAgent* RequestListE2eTest::agent = nullptr;

TEST_F(RequestListE2eTest, ToolsSeeTheOutcomesOfTheContract) {
  expect_tool_outcomes(v1v2c_tool_outcomes(), agent->port());
}

TEST_F(RequestListE2eTest, SnmpV3UsersSeeTheOutcomesOfTheContract) {
  expect_tool_outcomes(v3_tool_outcomes(), agent->port());
}

TEST_F(RequestListE2eTest, ScalarsRefreshOnEveryRead) {
  const std::string first = tool("snmpget", "-v2c -c public", "1.3.6.1.4.1.60000.2.1");
  const std::string walk = tool("snmpwalk", "-v2c -c public", "1.3.6.1.4.1.60000.2.1");
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(first, a, std::regex(R"(INTEGER: (\d+))"))) << first;
  ASSERT_TRUE(std::regex_search(walk, b, std::regex(R"(INTEGER: (\d+))"))) << walk;
  EXPECT_GT(std::stol(b[1]), std::stol(a[1]));
}

std::uint32_t counter_over_snmp(const std::string& output) {
  std::smatch match;
  return std::regex_search(output, match, std::regex(R"(Counter32: (\d+))")) ? std::stoul(match[1]) : 0;
}

TEST_F(RequestListE2eTest, RefusalsAreCountedInTheSnmpGroup) {
  SnmpCounters& counters = SnmpCounters::instance();
  const std::uint32_t in_pkts = counters.inPkts;
  const std::uint32_t bad_names = counters.inBadCommunityNames;
  const std::uint32_t bad_uses = counters.inBadCommunityUses;
  tool("snmpget", "-v2c -c wrong", "1.3.6.1.2.1.1.1.0");
  tool("snmpset", "-v2c -c public", "1.3.6.1.2.1.1.5.0 s name");
  EXPECT_EQ(counters.inBadCommunityNames, bad_names + 1);
  EXPECT_EQ(counters.inBadCommunityUses, bad_uses + 1);
  const std::string output = tool("snmpget", "-v2c -c public", "1.3.6.1.2.1.11.1.0");
  EXPECT_EQ(counter_over_snmp(output), in_pkts + 3) << output;
}

}  // namespace
