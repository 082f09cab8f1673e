// The guest's and the administrator's access checked with a second manager,
// pysnmp (Debian python3-pysnmp4), which shares no code with Net-SNMP: both
// peers must receive the same answers, and pysnmp's own USM must agree with
// the agent's keys, digests and DES.
#include <gtest/gtest.h>

#include <sstream>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* SYS_CONTACT = "1.3.6.1.2.1.1.4.0";
constexpr const char* CPU_GROUP = "1.3.6.1.4.1.60000.1";
// Values that stay put while the agent runs (no clock, no usage share), an
// instance that does not exist and an object outside the read view.
const std::vector<std::string> STEADY_OIDS = {"1.3.6.1.2.1.1.1.0",       "1.3.6.1.2.1.1.2.0",
                                              "1.3.6.1.2.1.1.5.0",       "1.3.6.1.2.1.1.7.0",
                                              "1.3.6.1.4.1.60000.1.1",   "1.3.6.1.4.1.60000.1.2",
                                              "1.3.6.1.4.1.60000.1.3",   "1.3.6.1.4.1.60000.1.4",
                                              "1.3.6.1.4.1.60000.1.1.0", "1.3.6.1.6.3.10.2.1.1.0"};

bool exitedWith(const RunResult& run, int code) {
  return run.status.exited && run.status.code == code;
}

// Net-SNMP printing as pysnmp_client.py does: ".oid value"; without the
// notes of the tools' first run in a fresh home ("Created directory: ...").
RunResult netSnmp(const SnmpTools& tools, const std::string& tool,
                  std::vector<std::string> credentials, const std::vector<std::string>& operands) {
  credentials.insert(credentials.end(), {"-Oq", "-Ot"});
  RunResult run = tools.run(tool, credentials, operands, 5);
  std::istringstream lines(run.output);
  run.output.clear();
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Created directory: ", 0) != 0) run.output += line + "\n";
  }
  return run;
}

std::vector<std::string> oidsOf(const std::string& quickOutput) {
  std::vector<std::string> oids;
  std::istringstream lines(quickOutput);
  for (std::string line; std::getline(lines, line);) oids.push_back(line.substr(0, line.find(' ')));
  return oids;
}

std::string firstLines(const std::string& text, int count) {
  std::istringstream lines(text);
  std::string first;
  std::string line;
  for (int i = 0; i < count && std::getline(lines, line); ++i) first += line + "\n";
  return first;
}

class IndependentClientE2e : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(startAgent(sandbox_, config_)); }
  void TearDown() override { EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0); }

  std::string adminCredentials(const std::string& auth, const std::string& priv) const {
    return "usm:admin:" + auth + ":" + priv;
  }

  AgentConfig config_;
  AgentSandbox sandbox_;
};

TEST_F(IndependentClientE2e, GuestAndAdminReadWhatNetSnmpReads) {
  const SnmpTools tools(config_.port);
  const struct {
    const char* name;
    std::string pysnmpCredentials;
    std::vector<std::string> netSnmpCredentials;
  } managers[] = {
      {"guest noAuthNoPriv", "usm:guest", usmNoAuth("guest")},
      {"admin authPriv SHA/DES", adminCredentials(config_.adminAuth, config_.adminPriv),
       usmAuthPriv("admin", config_.adminAuth, config_.adminPriv)},
      {"v2c", "v2c:" + config_.community, community("2c", config_.community)},
  };
  for (const auto& manager : managers) {
    SCOPED_TRACE(manager.name);
    const RunResult theirs = pysnmp(config_.port, manager.pysnmpCredentials, "get", STEADY_OIDS);
    const RunResult ours = netSnmp(tools, "snmpget", manager.netSnmpCredentials, STEADY_OIDS);
    EXPECT_TRUE(exitedWith(theirs, 0)) << theirs.output;
    EXPECT_TRUE(exitedWith(ours, 0)) << ours.output;
    EXPECT_EQ(theirs.output, ours.output);
    EXPECT_NE(theirs.output.find("\"Agent of ZEPHO"), std::string::npos) << theirs.output;

    // The usage shares may move between the two walks; the objects may not.
    const RunResult theirWalk =
        pysnmp(config_.port, manager.pysnmpCredentials, "walk", {CPU_GROUP});
    const RunResult ourWalk = netSnmp(tools, "snmpwalk", manager.netSnmpCredentials, {CPU_GROUP});
    EXPECT_TRUE(exitedWith(theirWalk, 0)) << theirWalk.output;
    EXPECT_EQ(oidsOf(theirWalk.output), oidsOf(ourWalk.output));
    EXPECT_EQ(oidsOf(theirWalk.output).size(), 8u) << theirWalk.output;
    EXPECT_EQ(firstLines(theirWalk.output, 4), firstLines(ourWalk.output, 4));
  }
}

TEST_F(IndependentClientE2e, TheAdminWritesAndWrongCredentialsAreRefused) {
  const RunResult set = pysnmp(config_.port, adminCredentials(config_.adminAuth, config_.adminPriv),
                               "set", {SYS_CONTACT, "written by pysnmp"});
  EXPECT_TRUE(exitedWith(set, 0)) << set.output;
  const RunResult readBack = netSnmp(SnmpTools(config_.port), "snmpget",
                                     community("2c", config_.community), {SYS_CONTACT});
  EXPECT_EQ(readBack.output, ".1.3.6.1.2.1.1.4.0 \"written by pysnmp\"\n");

  const struct {
    const char* name;
    std::string credentials;
    std::string operation;
    std::vector<std::string> operands;
    std::string error;
  } refusals[] = {
      {"guest set", "usm:guest", "set", {SYS_CONTACT, "x"}, "error: authorizationError\n"},
      {"admin wrong authentication pass phrase",
       adminCredentials("not-the-pass", config_.adminPriv),
       "get",
       {SYS_CONTACT},
       "error: Wrong SNMP PDU digest\n"},
      {"admin wrong privacy pass phrase",
       adminCredentials(config_.adminAuth, "not-the-pass"),
       "get",
       {SYS_CONTACT},
       "error: Ciphering services not available or ciphertext is broken\n"},
      {"unknown user", "usm:nobody", "get", {SYS_CONTACT}, "error: Unknown USM user\n"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    const RunResult run =
        pysnmp(config_.port, refusal.credentials, refusal.operation, refusal.operands);
    EXPECT_TRUE(exitedWith(run, 1));
    EXPECT_EQ(run.output, refusal.error);
  }
}

}  // namespace
}  // namespace e2e
