// The request list and the MIB against Net-SNMP's tools on 127.0.0.1.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "agent_framework/snmp_counters.h"
#include "test_agent.h"

namespace {

using namespace hp_test;

class RequestListE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { agent = new TestAgent(); }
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

struct ToolCase {
  const char* tool;
  const char* options;
  const char* operands;
  const char* expected;  // a regular expression the whole output must match
};

TEST_F(RequestListE2eTest, ToolsSeeTheOutcomesOfTheContract) {
  const char* v1 = "-v1 -c public";
  const char* v2 = "-v2c -c public";
  const std::vector<ToolCase> cases = {
      {"snmpget", v2, "1.3.6.1.2.1.1.1.0", R"(\.1\.3\.6\.1\.2\.1\.1\.1\.0 = STRING: "Agent of ZEPHO"\n)"},
      {"snmpget", v1, "1.3.6.1.2.1.1.2.0", R"(\.1\.3\.6\.1\.2\.1\.1\.2\.0 = OID: \.1\.3\.6\.1\.4\.1\.60000\n)"},
      {"snmpget", v2, "1.3.6.1.4.1.60000.2.2", R"(\.1\.3\.6\.1\.4\.1\.60000\.2\.2 = ""\n)"},
      {"snmpget", v2, "1.3.6.1.4.1.60000.2.2.0",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.2\.2\.0 = No Such Instance currently exists at this OID\n)"},
      {"snmpget", v2, "1.3.6.1.6.3.16.1.1.1.1.0",
       R"(\.1\.3\.6\.1\.6\.3\.16\.1\.1\.1\.1\.0 = No Such Object available on this agent at this OID\n)"},
      {"snmpget", v2, "1.3.6.1.4.1.60000.4.1.2.2",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.2 = No Such Instance currently exists at this OID\n)"},
      {"snmpget", v1, "1.3.6.1.4.1.60000.2.2.0", R"([\s\S]*noSuchName[\s\S]*)"},
      {"snmpget", v1, "1.3.6.1.4.1.60000.2.3", R"([\s\S]*noSuchName[\s\S]*)"},
      {"snmpget", v2, "1.3.6.1.4.1.60000.2.3", R"(\.1\.3\.6\.1\.4\.1\.60000\.2\.3 = Counter64: 1234567890123\n)"},
      {"snmpgetnext", v2, "1.3.6.1.4.1.60000.4.1.2.1",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.3 = STRING: "disk2"\n)"},
      {"snmpgetnext", v2, "1.3.6.1.4.1.60000.6.7.1.5.17.1",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.6\.7\.1\.3000000000\.0\.0 = STRING: "3000000000\.0\.0"\n)"},
      {"snmpgetnext", v2, "1.3.6.1.4.1.60000.6.7.1.3000000000.0.0",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.6\.7\.1\.3000000000\.0\.0 = No more variables left in this MIB View \(It is past the end of the MIB tree\)\n)"},
      {"snmpgetnext", v1, "1.3.6.1.4.1.60000.6.7.1.3000000000.0.0", R"([\s\S]*noSuchName[\s\S]*)"},
      {"snmpwalk", v1, "1.3.6.1.4.1.60000.4",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.1\.1 = INTEGER: 1
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.1\.2 = INTEGER: 2
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.1\.3 = INTEGER: 3
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.1 = STRING: "disk0"
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.3 = STRING: "disk2"
)"},
      {"snmpbulkwalk", v2, "1.3.6.1.4.1.60000.4",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.1\.1 = INTEGER: 1
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.1\.2 = INTEGER: 2
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.1\.3 = INTEGER: 3
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.1 = STRING: "disk0"
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.3 = STRING: "disk2"
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.3\.1 = Counter64: 1000
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.3\.2 = Counter64: 1001
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.3\.3 = Counter64: 1002
)"},
      {"snmpwalk", v2, "1.3.6.1.6", R"(\.1\.3\.6\.1\.6 = No more variables left in this MIB View \(It is past the end of the MIB tree\)\n)"},
      {"snmpget", v2, "1.3.6.1.4.1.60000.2.9 1.3.6.1.4.1.60000.2.9", R"([\s\S]*tooBig[\s\S]*)"},
      {"snmpget", v1, "1.3.6.1.4.1.60000.2.9 1.3.6.1.4.1.60000.2.9", R"([\s\S]*tooBig[\s\S]*)"},
      {"snmpget", "-v2c -c Public", "1.3.6.1.2.1.1.1.0", R"(Timeout: No Response from 127\.0\.0\.1:\d+\.?\n)"},
      {"snmpset", v2, "1.3.6.1.2.1.1.4.0 s ops", R"(Timeout: No Response from 127\.0\.0\.1:\d+\.?\n)"},
      {"snmpset", v1, "1.3.6.1.2.1.1.4.0 s ops", R"(Timeout: No Response from 127\.0\.0\.1:\d+\.?\n)"},
  };
  for (const ToolCase& c : cases) {
    const std::string output = tool(c.tool, c.options, c.operands);
    EXPECT_TRUE(std::regex_match(output, std::regex(c.expected)))
        << c.tool << " " << c.options << " " << c.operands << "\n" << output;
  }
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
