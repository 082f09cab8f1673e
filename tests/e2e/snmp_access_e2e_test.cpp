// Who may read and write what: SNMPv1/v2c communities and the SNMPv3 users
// against the running agent, with Net-SNMP's tools.
#include <gtest/gtest.h>

#include <future>

#include "agent_sandbox.h"
#include "snmp/usm_crypto.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* SYS_DESCR = "1.3.6.1.2.1.1.1.0";
constexpr const char* SYS_OBJECT_ID = "1.3.6.1.2.1.1.2.0";
constexpr const char* SYS_CONTACT = "1.3.6.1.2.1.1.4.0";
constexpr const char* SYS_NAME = "1.3.6.1.2.1.1.5.0";
constexpr const char* SYS_LOCATION = "1.3.6.1.2.1.1.6.0";
constexpr const char* SNMP_ENGINE_ID = "1.3.6.1.6.3.10.2.1.1.0";

constexpr const char* NO_RESPONSE = "Timeout: No Response";
constexpr const char* AUTHORIZATION_ERROR = "authorizationError";

enum class Exit { zero, nonZero, any };

struct Row {
  Row(std::string name, std::string tool, std::vector<std::string> options,
      std::vector<std::string> operands, Exit exit, std::string expected,
      std::string forbidden = "", int timeoutSeconds = 2)
      : name(std::move(name)), tool(std::move(tool)), options(std::move(options)),
        operands(std::move(operands)), exit(exit), expected(std::move(expected)),
        forbidden(std::move(forbidden)), timeoutSeconds(timeoutSeconds) {}

  std::string name;
  std::string tool;
  std::vector<std::string> options;
  std::vector<std::string> operands;
  Exit exit;
  std::string expected;   // must appear in the output
  std::string forbidden;  // must not appear (when not empty)
  int timeoutSeconds;
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void checkRows(const SnmpTools& tools, const std::vector<Row>& rows) {
  std::vector<std::future<RunResult>> results;
  for (const Row& row : rows) {
    results.push_back(std::async(std::launch::async, [&tools, &row] {
      return tools.run(row.tool, row.options, row.operands, row.timeoutSeconds);
    }));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const RunResult result = results[i].get();
    SCOPED_TRACE(row.name + "\n" + result.output);
    EXPECT_FALSE(result.status.timedOut);
    if (row.exit == Exit::zero) {
      EXPECT_EQ(result.status.code, 0);
    } else if (row.exit == Exit::nonZero) {
      EXPECT_NE(result.status.code, 0);
    }
    EXPECT_NE(result.output.find(row.expected), std::string::npos);
    if (!row.forbidden.empty()) {
      EXPECT_EQ(result.output.find(row.forbidden), std::string::npos);
    }
  }
}

class SnmpAccessE2e : public testing::Test {
 protected:
  void SetUp() override {
    config_.port = freeUdpPort();
    sandbox_.writeConfig(config_);
    ASSERT_TRUE(sandbox_.start());
    ASSERT_TRUE(sandbox_.waitUntilListening(config_.port));
  }
  void TearDown() override { EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0); }

  std::vector<std::string> v1() const { return community("1", config_.community); }
  std::vector<std::string> v2c() const { return community("2c", config_.community); }
  std::vector<std::string> admin() const {
    return usmAuthPriv("admin", config_.adminAuth, config_.adminPriv);
  }

  AgentConfig config_;
  AgentSandbox sandbox_;
};

TEST_F(SnmpAccessE2e, CommunitiesReadTheViewAndNeverWrite) {
  const SnmpTools tools(config_.port);
  checkRows(tools, {
      {"v2c get", "snmpget", v2c(), {SYS_DESCR}, Exit::zero, "Agent of ZEPHO"},
      {"v1 get", "snmpget", v1(), {SYS_OBJECT_ID}, Exit::zero, "OID: .1.3.6.1.4.1.60000\n"},
      {"v2c get-next into 1.3.6.1.4", "snmpgetnext", v2c(), {"1.3.6.1.4"}, Exit::zero,
       ".1.3.6.1.4.1.60000."},
      {"v1 walk system", "snmpwalk", v1(), {"1.3.6.1.2.1.1"}, Exit::zero,
       ".1.3.6.1.2.1.1.7.0 = INTEGER: 10\n"},
      {"v2c bulk walk snmp", "snmpbulkwalk", v2c(), {"1.3.6.1.2.1.11"}, Exit::zero,
       ".1.3.6.1.2.1.11.1.0 = Counter32: "},
      {"v2c get outside the view", "snmpget", v2c(), {SNMP_ENGINE_ID}, Exit::any,
       "No Such Object available on this agent at this OID"},
      {"v1 get outside the view", "snmpget", v1(), {SNMP_ENGINE_ID}, Exit::nonZero, "noSuchName"},
      {"v2c walk outside the view", "snmpwalk", v2c(), {"1.3.6.1.6"}, Exit::any, "", ".1.3.6.1.6.3."},
      {"v2c set", "snmpset", v2c(), {SYS_CONTACT, "s", "x"}, Exit::nonZero, NO_RESPONSE, "", 1},
      {"v1 set", "snmpset", v1(), {SYS_CONTACT, "s", "x"}, Exit::nonZero, NO_RESPONSE, "", 1},
      {"v2c wrong community", "snmpget", community("2c", "wrong"), {SYS_DESCR}, Exit::nonZero,
       NO_RESPONSE, "", 1},
      {"v1 wrong community", "snmpget", community("1", "wrong"), {SYS_DESCR}, Exit::nonZero,
       NO_RESPONSE, "", 1},
  });
}

TEST_F(SnmpAccessE2e, UsersGetWhatTheirGroupAndLevelAllow) {
  const SnmpTools tools(config_.port);
  const auto guest = usmNoAuth("guest");
  checkRows(tools, {
      {"guest get", "snmpget", guest, {SYS_DESCR}, Exit::zero, "Agent of ZEPHO"},
      {"guest get-next into 1.3.6.1.4", "snmpgetnext", guest, {"1.3.6.1.4"}, Exit::zero,
       ".1.3.6.1.4.1.60000."},
      {"guest get outside the view", "snmpget", guest, {SNMP_ENGINE_ID}, Exit::any,
       "No Such Object available on this agent at this OID"},
      {"guest set", "snmpset", guest, {SYS_CONTACT, "s", "x"}, Exit::nonZero, AUTHORIZATION_ERROR},
      {"admin authPriv get", "snmpget", admin(), {SYS_DESCR}, Exit::zero, "Agent of ZEPHO"},
      {"admin authNoPriv", "snmpget", usmAuthNoPriv("admin", config_.adminAuth), {SYS_DESCR},
       Exit::nonZero, AUTHORIZATION_ERROR},
      {"admin noAuthNoPriv", "snmpget", usmNoAuth("admin"), {SYS_DESCR}, Exit::nonZero,
       AUTHORIZATION_ERROR},
      {"admin wrong pass phrase", "snmpget", usmAuthPriv("admin", "not-the-pass", config_.adminPriv),
       {SYS_DESCR}, Exit::nonZero, "Authentication failure"},
      {"unknown user", "snmpget", usmNoAuth("nobody"), {SYS_DESCR}, Exit::nonZero, "Unknown user name"},
      {"guest in context other", "snmpget", guest + std::vector<std::string>{"-n", "other"}, {SYS_DESCR},
       Exit::nonZero, AUTHORIZATION_ERROR},
      {"admin in context other", "snmpget", admin() + std::vector<std::string>{"-n", "other"},
       {SYS_DESCR}, Exit::nonZero, AUTHORIZATION_ERROR},
      {"unknown context", "snmpget", guest + std::vector<std::string>{"-n", "nowhere"}, {SYS_DESCR},
       Exit::nonZero, "Bad context specified", "Agent of ZEPHO"},
      {"admin wrong privacy pass phrase", "snmpget",
       usmAuthPriv("admin", config_.adminAuth, "not-the-pass"), {SYS_DESCR}, Exit::nonZero,
       "Decryption error", "Agent of ZEPHO"},
  });
}

// The written texts are saved with the Mib at shutdown when the working
// folder holds "config/", and loaded again at the next start.
TEST_F(SnmpAccessE2e, AdminWritesTheSystemGroupsTextsWhichOutliveARestart) {
  makeDirs(sandbox_.root() + "/config");
  const SnmpTools tools(config_.port);
  const RunResult set = tools.run(
      "snmpset", admin(),
      {SYS_CONTACT, "s", "ops desk", SYS_NAME, "s", "probe-one", SYS_LOCATION, "s", "machine room"});
  EXPECT_EQ(set.status.code, 0) << set.output;
  const RunResult get = tools.run("snmpget", v2c(), {SYS_CONTACT, SYS_NAME, SYS_LOCATION});
  EXPECT_EQ(get.status.code, 0) << get.output;
  EXPECT_NE(get.output.find("ops desk"), std::string::npos) << get.output;
  EXPECT_NE(get.output.find("probe-one"), std::string::npos) << get.output;
  EXPECT_NE(get.output.find("machine room"), std::string::npos) << get.output;

  ASSERT_EQ(sandbox_.stop(SIGTERM).code, 0);
  ASSERT_TRUE(sandbox_.start());
  ASSERT_TRUE(sandbox_.waitUntilListening(config_.port));
  const RunResult again = tools.run("snmpget", v2c(), {SYS_CONTACT, SYS_NAME, SYS_LOCATION});
  EXPECT_EQ(again.output, get.output);
}

// Net-SNMP refuses pass phrases under 8 characters, so it is given the keys
// made from them (RFC 3414 A.2.2: Ku from the pass phrase with SHA-1).
std::string masterKey(const std::string& passPhrase) {
  Snmp_pp::UsmSecret ku;
  if (!Snmp_pp::usm_password_to_key(Snmp_pp::UsmHash::sha1, Snmp_pp::OctetStr(passPhrase), ku)) {
    return "";
  }
  return hexKey(std::vector<unsigned char>(ku.data(), ku.data() + ku.size()));
}

TEST(SnmpCredentialsE2e, PassPhrasesOf1To7CharactersWorkAndEmptyOnesRefuseAdmin) {
  struct Case {
    std::string auth, priv;
    bool adminExists;
  } cases[] = {{"a", "1234567", true}, {"abcdefg", "p", true}, {"", "priv-pass-1", false},
               {"auth-pass-1", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.auth + "' / '" + c.priv + "'");
    AgentSandbox sandbox;
    AgentConfig config;
    config.port = freeUdpPort();
    config.adminAuth = c.auth;
    config.adminPriv = c.priv;
    sandbox.writeConfig(config);
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(sandbox.waitUntilListening(config.port));
    const RunResult result = SnmpTools(config.port).run(
        "snmpget",
        {"-v3", "-l", "authPriv", "-u", "admin", "-a", "SHA", "-3m", masterKey(c.auth.empty() ? "x" : c.auth),
         "-x", "DES", "-3M", masterKey(c.priv.empty() ? "x" : c.priv)},
        {SYS_DESCR});
    if (c.adminExists) {
      EXPECT_EQ(result.status.code, 0) << result.output;
      EXPECT_NE(result.output.find("Agent of ZEPHO"), std::string::npos) << result.output;
    } else {
      EXPECT_NE(result.output.find("Unknown user name"), std::string::npos) << result.output;
    }
    EXPECT_EQ(sandbox.stop(SIGTERM).code, 0);
  }
}

}  // namespace
}  // namespace e2e
