#include <gtest/gtest.h>

#include <future>

#include "agent_sandbox.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* START_LINE = "===================== start =====================";
constexpr const char* STOP_LINE = "===================== stop =====================";

struct AgentRun {
  bool bListening = false;
  ExitStatus status;
  std::string output;
  std::string log;
};

// Starts the agent on config, waits until listenPort is bound, stops it.
AgentRun runOnce(const AgentConfig& config, int listenPort) {
  AgentSandbox sandbox;
  sandbox.writeConfig(config);
  AgentRun run;
  if (!sandbox.start()) return run;
  run.bListening = sandbox.waitUntilListening(listenPort);
  run.status = sandbox.stop(SIGINT);
  run.output = sandbox.output();
  run.log = sandbox.log();
  return run;
}

std::string reportOf(const std::string& logPath, const int (&filters)[6]) {
  return "\nLogFile: " + logPath + "\n\nerror_filter\t=\t" + std::to_string(filters[0]) +
         "\nwarning_filter\t=\t" + std::to_string(filters[1]) + "\nevent_filter\t=\t" +
         std::to_string(filters[2]) + "\ninfo_filter\t=\t" + std::to_string(filters[3]) +
         "\ndebug_filter\t=\t" + std::to_string(filters[4]) + "\nuser_filter\t=\t" +
         std::to_string(filters[5]) + "\n";
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The report shows each filter as configured; the logger keeps only 0..15 and
// 255 (off) of the low 8 bits and otherwise its default (user class: 15).
TEST(StartupReportE2e, TheUserFilterDecidesWhichStartAndStopLinesAreLogged) {
  struct Case {
    int userFilter;
    bool startAndStop;  // level 5
    bool dump;          // level 9
  } cases[] = {{16, true, true},  {300, true, true},  {-1, false, false}, {255, false, false},
               {256, false, false}, {9, true, true}, {5, true, false},  {4, false, false}};
  std::vector<std::future<AgentRun>> runs;
  std::vector<AgentConfig> configs;
  for (const Case& c : cases) {
    AgentConfig config;
    config.port = freeUdpPort();
    config.filters[5] = c.userFilter;
    configs.push_back(config);
    runs.push_back(std::async(std::launch::async, runOnce, config, config.port));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    const AgentConfig& config = configs[i];
    const AgentRun run = runs[i].get();
    SCOPED_TRACE("user_filter " + std::to_string(c.userFilter));
    EXPECT_TRUE(run.bListening);
    EXPECT_EQ(run.status.code, 0);
    EXPECT_TRUE(contains(run.output, "\nuser_filter\t=\t" + std::to_string(c.userFilter) + "\n"))
        << run.output;
    EXPECT_EQ(contains(run.log, START_LINE), c.startAndStop) << run.log;
    EXPECT_EQ(contains(run.log, STOP_LINE), c.startAndStop) << run.log;
    EXPECT_EQ(contains(run.log, "USER(5) zph: SNMP listen port: (" + std::to_string(config.port) + ")"),
              c.startAndStop);
    EXPECT_EQ(contains(run.log, "USER(9) zph: nPort: (" + std::to_string(config.port) + ")\n"), c.dump);
    EXPECT_EQ(contains(run.log, "USER(9) zph: strCommunity\n"), c.dump);
    EXPECT_EQ(contains(run.log, "USER(9) zph: strAdminAuth\n"), c.dump);
    EXPECT_EQ(contains(run.log, "USER(9) zph: strAdminPriv\n"), c.dump);
    for (const std::string& secret : {config.community, config.adminAuth, config.adminPriv}) {
      EXPECT_FALSE(contains(run.log, secret)) << secret;
      EXPECT_FALSE(contains(run.output, secret)) << secret;
    }
  }
}

// Every class at its most verbose while managers use each credential.
TEST(StartupReportE2e, NoSecretReachesTheLogOrTheOutputAtAnyLevel) {
  AgentSandbox sandbox;
  AgentConfig config;
  config.port = freeUdpPort();
  std::fill(std::begin(config.filters), std::end(config.filters), 15);
  sandbox.writeConfig(config);
  ASSERT_TRUE(sandbox.start());
  ASSERT_TRUE(sandbox.waitUntilListening(config.port));
  const SnmpTools tools(config.port);
  const RunResult v2c = tools.run("snmpget", community("2c", config.community), {"1.3.6.1.2.1.1.1.0"});
  const RunResult admin = tools.run("snmpget", usmAuthPriv("admin", config.adminAuth, config.adminPriv),
                                    {"1.3.6.1.2.1.1.1.0"});
  tools.run("snmpget", community("2c", config.community + "-not"), {"1.3.6.1.2.1.1.1.0"}, 1);
  EXPECT_EQ(v2c.status.code, 0) << v2c.output;
  EXPECT_EQ(admin.status.code, 0) << admin.output;
  EXPECT_EQ(sandbox.stop(SIGTERM).code, 0);
  const std::string log = sandbox.log();
  EXPECT_TRUE(contains(log, "USER(9) zph: strAdminPriv\n")) << log;
  for (const std::string& secret : {config.community, config.adminAuth, config.adminPriv}) {
    EXPECT_FALSE(contains(log, secret)) << secret << "\n" << log;
    EXPECT_FALSE(contains(sandbox.output(), secret)) << secret;
  }
}

TEST(StartupReportE2e, TheReportShowsEveryFilterAsConfigured) {
  AgentSandbox sandbox;
  AgentConfig config;
  config.port = freeUdpPort();
  const int filters[6] = {16, 300, -1, 255, 256, 9};
  std::copy(std::begin(filters), std::end(filters), config.filters);
  sandbox.writeConfig(config);
  ASSERT_TRUE(sandbox.start());
  ASSERT_TRUE(sandbox.waitUntilListening(config.port));
  const ExitStatus status = sandbox.stop(SIGTERM);
  EXPECT_EQ(status.code, 0);
  const std::string output = sandbox.output();
  EXPECT_EQ(output.rfind(reportOf(sandbox.binDir() + "//hostprobe.log", filters), 0), 0u) << output;
}

// A port above 65535 is cut to its low 16 bits for the socket; the log shows it as configured.
TEST(StartupReportE2e, Port70000ListensOn4464) {
  if (isUdpPortBound(4464)) GTEST_SKIP() << "UDP port 4464 is in use";
  AgentConfig config;
  config.port = 70000;
  config.filters[5] = 9;
  const AgentRun run = runOnce(config, 4464);
  EXPECT_TRUE(run.bListening);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(contains(run.log, "USER(9) zph: nPort: (70000)\n")) << run.log;
  EXPECT_TRUE(contains(run.log, "USER(5) zph: SNMP listen port: (70000)\n")) << run.log;
}

// The log then goes to standard output, after the report.
TEST(StartupReportE2e, AnEmptyOrUnusableLogFileNameLogsToStandardOutput) {
  for (const std::string logFile : {"", "/no/such/folder/agent.log"}) {
    SCOPED_TRACE("log file '" + logFile + "'");
    AgentSandbox sandbox;
    AgentConfig config;
    config.port = freeUdpPort();
    config.logFile = logFile;
    sandbox.writeConfig(config);
    ASSERT_TRUE(sandbox.start());
    EXPECT_TRUE(sandbox.waitUntilListening(config.port));
    EXPECT_EQ(sandbox.stop(SIGINT).code, 0);
    const std::string output = sandbox.output();
    EXPECT_EQ(output.rfind(reportOf(sandbox.binDir() + "/" + logFile, config.filters), 0), 0u) << output;
    const std::size_t start = output.find(START_LINE);
    EXPECT_NE(start, std::string::npos) << output;
    EXPECT_LT(start, output.find(STOP_LINE));
    EXPECT_TRUE(contains(output, "SNMP listen port: (" + std::to_string(config.port) + ")"));
  }
}

// Without any configuration: the defaults, port 4700 and the log beside the executable.
TEST(StartupReportE2e, WithoutAConfigurationTheDefaultsApply) {
  if (isUdpPortBound(4700)) GTEST_SKIP() << "UDP port 4700 is in use";
  AgentSandbox sandbox;
  ASSERT_TRUE(sandbox.start());
  EXPECT_TRUE(sandbox.waitUntilListening(4700));
  EXPECT_EQ(sandbox.stop(SIGINT).code, 0);
  const int defaults[6] = {15, 4, 0, 0, 0, 5};
  EXPECT_EQ(sandbox.output().rfind("No config file loaded sucessfully.\n" +
                                       reportOf(sandbox.binDir() + "//hostprobe.log", defaults),
                                   0),
            0u)
      << sandbox.output();
  EXPECT_TRUE(contains(sandbox.log(), "USER(5) zph: SNMP listen port: (4700)\n"));
}

}  // namespace
}  // namespace e2e
