#include <gtest/gtest.h>

#include <future>

#include "agent_sandbox.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* STOP_LINE = "USER(5) zph: ===================== stop =====================\n";

struct SignalRun {
  bool bListening = false;
  ExitStatus status;
  std::string output;
  std::string log;
};

SignalRun runUntilSignal(int signo) {
  AgentSandbox sandbox;
  AgentConfig config;
  config.port = freeUdpPort();
  sandbox.writeConfig(config);
  SignalRun run;
  if (!sandbox.start()) return run;
  run.bListening = sandbox.waitUntilListening(config.port);
  run.status = sandbox.stop(signo);
  run.output = sandbox.output();
  run.log = sandbox.log();
  return run;
}

// SIGQUIT (Ctrl+\) stands in for the console break signal.
TEST(ConsoleRunE2e, EachStopSignalEndsTheRunInOrderWithExitCode0) {
  const int signals[] = {SIGINT, SIGTERM, SIGQUIT};
  std::vector<std::future<SignalRun>> runs;
  for (int signo : signals) runs.push_back(std::async(std::launch::async, runUntilSignal, signo));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int signo = signals[i];
    const SignalRun run = runs[i].get();
    EXPECT_TRUE(run.bListening) << signo;
    EXPECT_TRUE(run.status.exited) << signo;
    EXPECT_EQ(run.status.code, 0) << signo;
    EXPECT_FALSE(run.status.timedOut) << signo;
    const std::string notice = "\nhandleSigno(): nSigno == " + std::to_string(signo) + " \n";
    EXPECT_EQ(countOf(run.output, notice), 1) << run.output;
    EXPECT_EQ(run.output.find("Initialize failed"), std::string::npos);
    EXPECT_EQ(countOf(run.log, STOP_LINE), 1) << run.log;
    // A signal that cuts the receive wait short is no error.
    EXPECT_EQ(run.log.find(" ERROR("), std::string::npos) << run.log;
    EXPECT_LT(run.log.find("===================== start ====================="), run.log.find(STOP_LINE));
  }
}

TEST(ConsoleRunE2e, ATakenPortFailsTheStartUpWithExitCode1) {
  AgentSandbox sandbox;
  AgentConfig config;
  const HeldUdpPort held;
  ASSERT_GT(held.port(), 0);
  config.port = held.port();
  sandbox.writeConfig(config);

  ASSERT_TRUE(sandbox.start());
  const ExitStatus status = sandbox.wait();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  const std::string output = sandbox.output();
  EXPECT_NE(output.find("Initialize failed, exit.\n"), std::string::npos) << output;
  const std::string log = sandbox.log();
  EXPECT_NE(log.find("USER(1) zph: SNMP port init failed, nStatus: ("), std::string::npos) << log;
  EXPECT_EQ(countOf(log, STOP_LINE), 1) << log;
}

// The build on the scripted host backend runs the same agent; its host holds
// no processes until a test scripts some.
TEST(ConsoleRunE2e, TheScriptedHostBuildServesItsEmptyHost) {
  AgentSandbox sandbox("hostprobe_fakehost");
  AgentConfig config;
  config.port = freeUdpPort();
  sandbox.writeConfig(config);
  ASSERT_TRUE(sandbox.start());
  ASSERT_TRUE(sandbox.waitUntilListening(config.port));
  const RunResult result = SnmpTools(config.port).run(
      "snmpget", community("2c", config.community), {"1.3.6.1.2.1.1.1.0", "1.3.6.1.4.1.60000.6.1"});
  EXPECT_NE(result.output.find("Agent of ZEPHO"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(".1.3.6.1.4.1.60000.6.1 = INTEGER: 0\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(sandbox.stop(SIGINT).code, 0);
}

}  // namespace
}  // namespace e2e
