// What Net-SNMP's tools print for requests to the test agent: one table for
// SNMPv1/v2c and one for its SNMPv3 users, checked against the agent in the
// test program and against the agent built as a program of its own.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "test_agent.h"

namespace hp_test {

struct ToolCase {
  const char* tool;
  const char* options;
  const char* operands;
  const char* expected;  // a regular expression the whole output must match
};

inline std::vector<ToolCase> v1v2c_tool_outcomes() {
  const char* v1 = "-v1 -c public";
  const char* v2 = "-v2c -c public";
  return {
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
}

inline std::vector<ToolCase> v3_tool_outcomes() {
  const char* guest = "-v3 -l noAuthNoPriv -u guest";
  const char* priv = "-v3 -l authPriv -u admin -a SHA -A test-auth-phrase -x DES -X test-priv-phrase";
  return {
      {"snmpget", guest, "1.3.6.1.2.1.1.1.0", R"(\.1\.3\.6\.1\.2\.1\.1\.1\.0 = STRING: "Agent of ZEPHO"\n)"},
      {"snmpget", priv, "1.3.6.1.4.1.60000.2.3", R"(\.1\.3\.6\.1\.4\.1\.60000\.2\.3 = Counter64: 1234567890123\n)"},
      {"snmpwalk", priv, "1.3.6.1.4.1.60000.4.1.2",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.1 = STRING: "disk0"
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.2\.3 = STRING: "disk2"
)"},
      {"snmpbulkwalk", guest, "1.3.6.1.4.1.60000.4.1.3",
       R"(\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.3\.1 = Counter64: 1000
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.3\.2 = Counter64: 1001
\.1\.3\.6\.1\.4\.1\.60000\.4\.1\.3\.3 = Counter64: 1002
)"},
      {"snmpwalk", guest, "1.3.6.1.6", R"(\.1\.3\.6\.1\.6 = No more variables left in this MIB View \(It is past the end of the MIB tree\)\n)"},
      {"snmpget", "-v3 -l authPriv -u admin -a SHA -A wrong-auth-phrase -x DES -X test-priv-phrase",
       "1.3.6.1.2.1.1.1.0", R"([\s\S]*Authentication failure[\s\S]*)"},
      {"snmpget", "-v3 -l noAuthNoPriv -u nobody", "1.3.6.1.2.1.1.1.0", R"([\s\S]*Unknown user name[\s\S]*)"},
  };
}

// timing: Net-SNMP's retry and timeout options.
inline void expect_tool_outcomes(const std::vector<ToolCase>& cases, int port, const std::string& timing = "-r 0 -t 1") {
  for (const ToolCase& c : cases) {
    const std::string output = run_tool(c.tool, timing + " " + c.options, port, c.operands);
    EXPECT_TRUE(std::regex_match(output, std::regex(c.expected)))
        << c.tool << " " << c.options << " " << c.operands << "\n" << output;
  }
}

}  // namespace hp_test
