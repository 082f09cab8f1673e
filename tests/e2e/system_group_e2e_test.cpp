// The system group of the running agent against this machine: the host name
// as `hostname` prints it, the kernel facts as `uname` prints them and the
// release texts of os-release.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* SYSTEM_GROUP = "1.3.6.1.4.1.60000.3";
const std::vector<std::string> GROUP_OIDS = {"1.3.6.1.4.1.60000.3.1", "1.3.6.1.4.1.60000.3.2", "1.3.6.1.4.1.60000.3.3",
                                             "1.3.6.1.4.1.60000.3.4", "1.3.6.1.4.1.60000.3.5", "1.3.6.1.4.1.60000.3.6",
                                             "1.3.6.1.4.1.60000.3.7"};

// argv[0] is looked up on the usual program folders.
std::string firstLineOf(std::vector<std::string> argv) {
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    if (access((folder + argv[0]).c_str(), X_OK) == 0) {
      argv[0] = folder + argv[0];
      break;
    }
  }
  const TempDir dir;
  const RunResult result = runProgram(argv, dir.path(), std::chrono::seconds(30));
  EXPECT_TRUE(result.status.exited && result.status.code == 0) << argv[0] << ": " << result.output;
  return result.output.substr(0, result.output.find('\n'));
}

// KEY=value and KEY="value" lines, as plain os-release files write them; the
// first of the two standard locations that exists.
std::map<std::string, std::string> readOsRelease() {
  std::map<std::string, std::string> release;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    if (!file) continue;
    for (std::string line; std::getline(file, line);) {
      const std::size_t equals = line.find('=');
      if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      release[line.substr(0, equals)] = value;
    }
    break;
  }
  return release;
}

// Host name, architecture, OS name, version, description, vendor and vendor
// version as the Linux host layer defines them.
std::vector<std::string> expectedTexts() {
  std::map<std::string, std::string> release = readOsRelease();
  return {firstLineOf({"hostname"}),
          firstLineOf({"uname", "-m"}),
          firstLineOf({"uname", "-s"}),
          firstLineOf({"uname", "-r"}),
          release["PRETTY_NAME"],
          release["NAME"],
          release["VERSION_ID"]};
}

std::vector<std::string> oidsOf(const Answer& answer) {
  std::vector<std::string> oids;
  for (const Binding& binding : answer.bindings) oids.push_back(binding.oid);
  return oids;
}

std::vector<std::string> valuesOf(const Answer& answer) {
  std::vector<std::string> values;
  for (const Binding& binding : answer.bindings) {
    EXPECT_EQ(binding.type, "STRING") << binding.oid;
    values.push_back(binding.value);
  }
  return values;
}

class SystemGroupE2e : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(startAgent(sandbox_, config_)); }
  void TearDown() override { EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0); }

  AgentConfig config_;
  AgentSandbox sandbox_;
};

TEST_F(SystemGroupE2e, EveryManagerWalksTheHostNameAndTheMachinesIdentityInOrder) {
  const std::vector<std::string> expected = expectedTexts();
  const SnmpTools tools(config_.port);
  const struct {
    const char* name;
    std::vector<std::string> credentials;
  } managers[] = {{"v1", community("1", config_.community)},
                  {"v2c", community("2c", config_.community)},
                  {"v3 guest noAuthNoPriv", usmNoAuth("guest")}};
  for (const auto& manager : managers) {
    const Answer walk = ask(tools, "snmpwalk", manager.credentials, {SYSTEM_GROUP});
    SCOPED_TRACE(std::string(manager.name) + "\n" + walk.run.output);
    ASSERT_TRUE(walk.ok());
    EXPECT_EQ(oidsOf(walk), GROUP_OIDS);
    EXPECT_EQ(valuesOf(walk), expected);
  }
}

TEST_F(SystemGroupE2e, OneGetOfAllSevenAnswersTheSameTexts) {
  const std::vector<std::string> expected = expectedTexts();
  const SnmpTools tools(config_.port);
  const Answer get = ask(tools, "snmpget", community("2c", config_.community), GROUP_OIDS);
  SCOPED_TRACE(get.run.output);
  ASSERT_TRUE(get.ok());
  EXPECT_EQ(oidsOf(get), GROUP_OIDS);
  EXPECT_EQ(valuesOf(get), expected);
}

}  // namespace
}  // namespace e2e
