// The run under the scripted service control manager: the "-s" steps of
// main, the control handler's codes, the reports of the service entry, and
// the stopped report staying last when a stop races the end of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "agent_host/agent_shutdown.h"
#include "agent_host/agent_state.h"
#include "agent_host/command_line.h"
#include "agent_host/service_run.h"
#include "agent_test_support.h"
#include "fake_scm.h"
#include "sysinfo/fake/fake_host.h"

namespace {

using agent_test::AgentDir;
using agent_test::FakeScm;
using agent_test::ScmScript;

constexpr const char* STOP_LINE = "USER(5) zph: ===================== stop =====================\n";
constexpr auto DEADLINE = std::chrono::seconds(30);

std::vector<DWORD> statesOf(const std::vector<SERVICE_STATUS>& reports) {
  std::vector<DWORD> states;
  for (const SERVICE_STATUS& report : reports) states.push_back(report.dwCurrentState);
  return states;
}

// Every report carries the whole record: own process, stop accepted, exit
// codes, check point and wait hint 0.
void expectConsistent(const std::vector<SERVICE_STATUS>& reports) {
  for (const SERVICE_STATUS& report : reports) {
    EXPECT_EQ(report.dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(report.dwControlsAccepted, SERVICE_ACCEPT_STOP);
    EXPECT_EQ(report.dwWin32ExitCode, 0u);
    EXPECT_EQ(report.dwServiceSpecificExitCode, 0u);
    EXPECT_EQ(report.dwCheckPoint, 0u);
    EXPECT_EQ(report.dwWaitHint, 0u);
  }
}

// The stop flag only ever goes from clear to set in a process; each test here
// starts and ends with it clear.
class ServiceRun : public testing::Test {
 protected:
  void SetUp() override {
    g_bStop.store(false);
    hp::sysinfo::fake::FakeHost::instance().reset();
    agent_test::writeFile(dir_.file("snmp_agent_cfg.xml"), agent_test::configXml(nPort_, 5));
  }
  void TearDown() override {
    platform::installScm(nullptr);
    if (g_pServiceStatus) freeServiceStatus();
    g_hServiceStatus = nullptr;
    g_bStop.store(false);
  }
  void install(FakeScm& fake) { platform::installScm(&fake); }
  std::string logText() const { return agent_test::readTextFile(dir_.file("hostprobe.log")); }

  AgentDir dir_;
  int nPort_ = agent_test::freeUdpPort();
};

bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int runDashS() {
  std::string program = "hostprobe";
  std::string option = "-s";
  char* argv[] = {program.data(), option.data(), nullptr};
  return runCommandLine(2, argv);
}

TEST_F(ServiceRun, OutsideTheManagerTheDispatcherFailsWithItsTwoLinesAndExitCode1) {
  FakeScm fake;
  install(fake);
  testing::internal::CaptureStdout();
  EXPECT_EQ(runDashS(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "StartServiceCtrlDispatcher() failed.\nMay not be started by Service Manager.\n");
  EXPECT_EQ(fake.calls(),
            std::vector<std::string>{"StartServiceCtrlDispatcherA([zph_snmp_agent]+proc, null+null)"});
  EXPECT_EQ(fake.dispatchedProc(), &serviceMain);
  EXPECT_EQ(g_pServiceStatus, nullptr);
  // The record as the dispatcher found it: own process, stopped, stop accepted.
  const SERVICE_STATUS& initial = fake.statusAtDispatch();
  EXPECT_EQ(initial.dwCurrentState, SERVICE_STOPPED);
  expectConsistent({initial});
}

// After the dispatcher returned, the exit code tells whether a stop came.
TEST_F(ServiceRun, AfterTheDispatcherTheExitCodeFollowsTheStopFlag) {
  ScmScript script;
  script.bDispatcher = 1;
  for (bool bStopped : {false, true}) {
    FakeScm fake(script);
    install(fake);
    g_bStop.store(bStopped);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runDashS(), bStopped ? 0 : 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_pServiceStatus, nullptr);
  }
}

TEST_F(ServiceRun, ControlCodes) {
  struct Code {
    DWORD dwControl;
    bool bStops;
    std::string output;
  };
  const std::string INVALID = "serviceStrl(): Invalid operation code !";
  const Code codes[] = {{1, true, ""},     {2, false, ""},       {3, false, ""},
                        {4, false, ""},    {5, false, ""},       {6, false, INVALID},
                        {0, false, INVALID}, {0xFFFFFFFF, false, INVALID}};
  for (const Code& code : codes) {
    FakeScm fake;
    install(fake);
    g_bStop.store(false);
    createServiceStatus();
    g_pServiceStatus->dwCurrentState = SERVICE_RUNNING;
    g_hServiceStatus = fake.statusHandle();
    testing::internal::CaptureStdout();
    serviceStrl(code.dwControl);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), code.output) << code.dwControl;
    EXPECT_EQ(g_bStop.load(), code.bStops) << code.dwControl;
    const auto reports = fake.reports();
    EXPECT_EQ(statesOf(reports),
              code.bStops ? std::vector<DWORD>{SERVICE_STOP_PENDING} : std::vector<DWORD>{})
        << code.dwControl;
    expectConsistent(reports);
    freeServiceStatus();
  }
}

TEST_F(ServiceRun, AFailedHandlerRegistrationReportsNothingAndNeverStartsTheAgent) {
  ScmScript script;
  script.bRegisterHandler = false;
  FakeScm fake(script);
  install(fake);
  createServiceStatus();
  testing::internal::CaptureStdout();
  runServiceIn(dir_.moduleDir());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "serviceMain(): RegisterServiceCtrlHandler() return NULL !");
  EXPECT_EQ(fake.calls(), std::vector<std::string>{"RegisterServiceCtrlHandlerA([zph_snmp_agent])"});
  EXPECT_TRUE(fake.reports().empty());
  EXPECT_EQ(logText(), "");
}

TEST_F(ServiceRun, AFailedStartUpGoesFromRunningStraightToStopped) {
  agent_test::HeldUdpPort held;
  agent_test::writeFile(dir_.file("snmp_agent_cfg.xml"), agent_test::configXml(held.port(), 5));
  FakeScm fake;
  install(fake);
  createServiceStatus();
  testing::internal::CaptureStdout();
  runServiceIn(dir_.moduleDir());
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output.substr(output.find("Initialize")), "Initialize failed, exit.\n");
  const auto reports = fake.reports();
  ASSERT_EQ(statesOf(reports),
            (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOPPED}));
  expectConsistent({reports[0], reports[1]});
  // The manager learns that the start failed: the service's own error 1.
  SERVICE_STATUS stopped = reports[2];
  EXPECT_EQ(stopped.dwWin32ExitCode, ERROR_SERVICE_SPECIFIC_ERROR);
  EXPECT_EQ(stopped.dwServiceSpecificExitCode, 1u);
  stopped.dwWin32ExitCode = stopped.dwServiceSpecificExitCode = 0;
  expectConsistent({stopped});
  EXPECT_FALSE(g_bStop.load());
  EXPECT_NE(logText().find(STOP_LINE), std::string::npos);
}

// Only a run that a stop request ended reports success; the decision holds
// whatever the record carried before.
TEST(ServiceExitCodes, FollowTheStopFlag) {
  const struct {
    bool bStopAsked;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
  } cases[] = {{true, 0, 0}, {false, ERROR_SERVICE_SPECIFIC_ERROR, 1}};
  for (const auto& c : cases) {
    for (DWORD dwBefore : {DWORD{0}, DWORD{7}}) {
      SERVICE_STATUS status = {};
      status.dwWin32ExitCode = status.dwServiceSpecificExitCode = dwBefore;
      setExitCodesOfRun(status, c.bStopAsked);
      EXPECT_EQ(status.dwWin32ExitCode, c.dwWin32ExitCode) << c.bStopAsked << dwBefore;
      EXPECT_EQ(status.dwServiceSpecificExitCode, c.dwServiceSpecificExitCode) << c.bStopAsked << dwBefore;
    }
  }
}

TEST_F(ServiceRun, AStopWhileServingIsReportedThenTheAgentStopsInOrder) {
  FakeScm fake;
  install(fake);
  createServiceStatus();
  std::thread service([this] { runServiceIn(dir_.moduleDir()); });
  EXPECT_TRUE(fake.waitForReport(SERVICE_RUNNING, DEADLINE));
  EXPECT_TRUE(waitUntil([this] { return agent_test::isUdpPortBound(nPort_); }));
  // The dispatcher's thread calls the handler.
  if (LPHANDLER_FUNCTION handler = fake.handler()) handler(SERVICE_CONTROL_STOP);
  service.join();
  const auto reports = fake.reports();
  EXPECT_EQ(statesOf(reports), (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING,
                                                   SERVICE_STOP_PENDING, SERVICE_STOPPED}));
  expectConsistent(reports);
  EXPECT_TRUE(g_bStop.load());
  const std::string strLog = logText();
  EXPECT_NE(strLog.find("SNMP listen port: (" + std::to_string(nPort_) + ")"), std::string::npos);
  EXPECT_NE(strLog.find(STOP_LINE), std::string::npos);
}

// A stop control released at the running report lands, from one round to the
// next, before, during and after the agent's start-up and shutdown; whenever
// it lands, stopped is reported last and exactly once.
TEST_F(ServiceRun, StoppedIsAlwaysTheLastReportWhenAStopRacesTheEnd) {
  const auto runOnce = [this](std::chrono::nanoseconds delay) {
    FakeScm fake;
    install(fake);
    createServiceStatus();
    g_bStop.store(true);  // start-up is followed by the shutdown at once
    std::thread service([this] { runServiceIn(dir_.moduleDir()); });
    std::thread dispatcher([&fake, delay] {
      if (!fake.waitForReport(SERVICE_RUNNING, DEADLINE)) return;
      const auto until = std::chrono::steady_clock::now() + delay;
      while (std::chrono::steady_clock::now() < until) {
      }
      fake.handler()(SERVICE_CONTROL_STOP);
    });
    service.join();
    dispatcher.join();
    freeServiceStatus();
    return fake.reports();
  };
  // The length of one run on this machine, now, sets the spread of the delays.
  const auto tStart = std::chrono::steady_clock::now();
  runOnce(std::chrono::nanoseconds(0));
  const auto runLength = std::chrono::steady_clock::now() - tStart;
  constexpr int ROUNDS = 40;
  for (int nRound = 0; nRound < ROUNDS; ++nRound) {
    const auto reports = runOnce(runLength * nRound / (ROUNDS / 2));
    const std::vector<DWORD> states = statesOf(reports);
    ASSERT_FALSE(states.empty()) << nRound;
    EXPECT_EQ(states.back(), SERVICE_STOPPED) << nRound;
    EXPECT_EQ(std::count(states.begin(), states.end(), SERVICE_STOPPED), 1) << nRound;
    EXPECT_LE(std::count(states.begin(), states.end(), SERVICE_STOP_PENDING), 1) << nRound;
    expectConsistent(reports);
  }
}

}  // namespace
