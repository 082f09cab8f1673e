// Start-up and shutdown of the agent on the scripted host, including each
// kind of failed start-up, and the console run's ends in child processes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <fstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

#include "agent_framework/mib.h"
#include "agent_host/agent_init.h"
#include "agent_host/agent_shutdown.h"
#include "agent_host/agent_state.h"
#include "agent_host/console_run.h"
#include "agent_host/run_loop.h"
#include "agent_host/snmpv3_setup.h"
#include "agent_test_support.h"
#include "platform/console_signals.h"
#include "snmp/v3mp.h"
#include "sysinfo/fake/fake_host.h"

namespace {

using agent_test::AgentDir;
using agent_test::countOf;
using agent_test::readFile;
using hp::sysinfo::fake::Call;
using hp::sysinfo::fake::FakeHost;

constexpr const char* STOP_LINE = "USER(5) zph: ===================== stop =====================\n";

bool hasAnyAgentState() {
  return g_pSigar || g_pSnmp || g_pMib || g_pReqList || g_pV3mp || g_pVacm || g_pCpuGroup ||
         g_pProcessGroup;
}

class AgentLifecycle : public testing::Test {
 protected:
  void SetUp() override {
    FakeHost::instance().reset();
    useConfig(agent_test::freeUdpPort());
  }
  void TearDown() override {
    if (hasAnyAgentState()) shutdownAgent();
  }
  void useConfig(int nPort) {
    nPort_ = nPort;
    agent_test::writeFile(dir_.file("snmp_agent_cfg.xml"), agent_test::configXml(nPort, 9));
  }
  std::string logText() const { return readFile(dir_.file("hostprobe.log")); }

  AgentDir dir_;
  int nPort_ = 0;
};

TEST_F(AgentLifecycle, StartsOnceServesThePortAndShutsDownCompletely) {
  ASSERT_TRUE(initAgentIn(dir_.moduleDir()));
  EXPECT_TRUE(g_pSigar && g_pSnmp && g_pMib && g_pReqList && g_pV3mp && g_pVacm && g_pCpuGroup &&
              g_pProcessGroup);
  EXPECT_TRUE(agent_test::isUdpPortBound(nPort_));
  EXPECT_EQ(g_pMib->get_thread_pool()->size(), 2u);

  shutdownAgent();
  EXPECT_FALSE(hasAnyAgentState());
  EXPECT_FALSE(agent_test::isUdpPortBound(nPort_));
  EXPECT_EQ(FakeHost::instance().openHandles(), 0u);
  EXPECT_EQ(FakeHost::instance().calls(Call::Close), 1u);
  const std::string strLog = logText();
  const std::size_t nStart = strLog.find("===================== start =====================");
  const std::size_t nListen = strLog.find("USER(5) zph: SNMP listen port: (" + std::to_string(nPort_) + ")");
  const std::size_t nStop = strLog.find(STOP_LINE);
  ASSERT_NE(nStart, std::string::npos);
  ASSERT_NE(nListen, std::string::npos);
  ASSERT_NE(nStop, std::string::npos);
  EXPECT_LT(nStart, nListen);
  EXPECT_LT(nListen, nStop);
}

TEST_F(AgentLifecycle, ASecondStartUpIsRefusedAndLeavesTheRunningAgentAlone) {
  ASSERT_TRUE(initAgentIn(dir_.moduleDir()));
  Agentpp::Mib* pMib = g_pMib;
  Agentpp::Snmpx* pSnmp = g_pSnmp;
  Snmp_pp::v3MP* pV3mp = g_pV3mp;

  EXPECT_FALSE(initAgentIn(dir_.moduleDir()));
  EXPECT_FALSE(initSnmpV3(nPort_, 1, "c", "a", "p"));

  EXPECT_EQ(g_pMib, pMib);
  EXPECT_EQ(g_pSnmp, pSnmp);
  EXPECT_EQ(g_pV3mp, pV3mp);
  EXPECT_TRUE(agent_test::isUdpPortBound(nPort_));
  EXPECT_EQ(FakeHost::instance().calls(Call::Open), 1u);
  EXPECT_EQ(countOf(logText(), "USER(1) zph: Already initialized !\n"), 2);
  EXPECT_EQ(countOf(logText(), "===================== start ====================="), 1);
}

TEST_F(AgentLifecycle, AFailedHostHandleLeavesOnlyTheLogAndIsNotClosed) {
  FakeHost::instance().edit()->open.nextFail(EACCES);
  EXPECT_FALSE(initAgentIn(dir_.moduleDir()));
  EXPECT_FALSE(hasAnyAgentState());
  EXPECT_FALSE(agent_test::isUdpPortBound(nPort_));

  shutdownAgent();
  EXPECT_EQ(FakeHost::instance().calls(Call::Close), 0u);
  const std::string strLog = logText();
  EXPECT_NE(strLog.find("USER(1) zph: sigar_open() failed, nStatus: (" + std::to_string(EACCES) + ")\n"),
            std::string::npos);
  EXPECT_NE(strLog.find(STOP_LINE), std::string::npos);
}

TEST_F(AgentLifecycle, ATakenPortKeepsTheTransportForShutdownAndClosesTheHandle) {
  agent_test::HeldUdpPort held;
  useConfig(held.port());
  EXPECT_FALSE(initAgentIn(dir_.moduleDir()));
  EXPECT_NE(g_pSnmp, nullptr);
  EXPECT_NE(g_pSigar, nullptr);
  EXPECT_EQ(g_pMib, nullptr);
  EXPECT_EQ(g_pReqList, nullptr);

  shutdownAgent();
  EXPECT_FALSE(hasAnyAgentState());
  EXPECT_EQ(FakeHost::instance().calls(Call::Close), 1u);
  EXPECT_EQ(FakeHost::instance().openHandles(), 0u);
  const std::string strLog = logText();
  EXPECT_NE(strLog.find("USER(1) zph: SNMP port init failed, nStatus: ("), std::string::npos);
  EXPECT_EQ(strLog.find("SNMP listen port"), std::string::npos);
  EXPECT_NE(strLog.find(STOP_LINE), std::string::npos);
}

// A model that exists already makes the agent's own fail; start-up goes on.
TEST_F(AgentLifecycle, AFailedMessageModelLeavesNoAccessControlButStartUpGoesOn) {
  int nStatus = 0;
  auto rogue = std::make_unique<Snmp_pp::v3MP>(Snmp_pp::OctetStr("rogue-engine"), 1, nStatus);
  ASSERT_EQ(nStatus, Snmp_pp::SNMPv3_MP_OK);

  EXPECT_TRUE(initAgentIn(dir_.moduleDir()));
  EXPECT_NE(g_pV3mp, nullptr);
  EXPECT_EQ(g_pVacm, nullptr);
  EXPECT_NE(logText().find("USER(1) zph: Construct v3MP failed, nStatus: ("), std::string::npos);
  shutdownAgent();
  EXPECT_FALSE(hasAnyAgentState());
}

struct CommunityCase {
  std::string strCommunity;
  std::string strLine;  // "" when SNMPv1/v2c stays on
};

TEST_F(AgentLifecycle, ACommunityTheAccessControlCannotTakeIsReportedOnceWithoutIt) {
  const std::string strOff = "USER(1) zph: SNMPv1/v2c access is off: ";
  const CommunityCase cases[] = {
      {"", strOff + "the community is empty\n"},
      {std::string(33, 'c'), strOff + "the community is longer than 32 octets\n"},
      {std::string(32, 'c'), ""},
      {"c", ""},
  };
  for (const CommunityCase& c : cases) {
    AgentDir dir;
    agent_test::writeFile(dir.file("snmp_agent_cfg.xml"), agent_test::configXml(nPort_, 9, c.strCommunity));
    ASSERT_TRUE(initAgentIn(dir.moduleDir())) << c.strCommunity.size();
    shutdownAgent();
    const std::string strLog = readFile(dir.file("hostprobe.log"));
    EXPECT_EQ(countOf(strLog, strOff), c.strLine.empty() ? 0 : 1) << c.strCommunity.size();
    if (!c.strLine.empty()) {
      EXPECT_EQ(countOf(strLog, c.strLine), 1) << c.strCommunity.size();
    }
    if (!c.strCommunity.empty()) {
      EXPECT_EQ(strLog.find(c.strCommunity), std::string::npos) << "the community itself is never logged";
    }
  }
}

// With no budget a call makes one pass that does not wait; the first pass
// ticks at once, and no second tick follows within 2500 ms.
TEST_F(AgentLifecycle, TheFirstPassTicksAtOnceAndTheNextPassesWithinTheIntervalDoNot) {
  ASSERT_TRUE(initAgentIn(dir_.moduleDir()));
  const auto tStart = std::chrono::steady_clock::now();
  runAgent(0);
  EXPECT_EQ(FakeHost::instance().calls(Call::ProcListGet), 1u);
  EXPECT_EQ(FakeHost::instance().calls(Call::CpuGet), 1u);
  EXPECT_GT(g_nLastRefresh, 0u);
  const std::uint64_t nFirstTick = g_nLastRefresh;
  runAgent(0);
  runAgent(0);
  // A pass that waited would wait a whole second.
  EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(1));
  EXPECT_EQ(FakeHost::instance().calls(Call::ProcListGet), 1u);
  EXPECT_EQ(g_nLastRefresh, nFirstTick);
}

// Runs body in a child process with its standard output in stdoutPath.
struct ChildEnd {
  bool bExited = false;
  int nCode = -1;
  bool bSignaled = false;
  int nSignal = 0;
};

ChildEnd runInChild(const std::string& strStdout, const std::function<int()>& body,
                    const std::function<void(pid_t)>& whileRunning = nullptr) {
  // Output the test runner still buffers would otherwise reach the child's file too.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(body());
  }
  ChildEnd end;
  if (pid < 0) return end;
  if (whileRunning) whileRunning(pid);
  int nRaw = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (waitpid(pid, &nRaw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &nRaw, 0);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  end.bExited = WIFEXITED(nRaw);
  end.nCode = end.bExited ? WEXITSTATUS(nRaw) : -1;
  end.bSignaled = WIFSIGNALED(nRaw);
  end.nSignal = end.bSignaled ? WTERMSIG(nRaw) : 0;
  return end;
}

bool waitUntilBound(int nPort) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!agent_test::isUdpPortBound(nPort)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void sendDatagram(int nPort, const std::string& strBytes) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(nPort));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, strBytes.data(), strBytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

// An SNMPv2c get-request of 1.3.6.1.2.1.1.1 with the community "unit-community".
const std::string V2C_GET_REQUEST(
    "\x30\x2d\x02\x01\x01\x04\x0e"
    "unit-community"
    "\xa0\x18\x02\x01\x01\x02\x01\x00\x02\x01\x00\x30\x0d\x30\x0b\x06\x07\x2b\x06\x01\x02\x01\x01\x01"
    "\x05\x00",
    47);

// True once the process's main thread waits in poll(), as the run loop does
// while it waits for a request.
bool waitsForARequest(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long nNumber = -1;
  if (!(syscall >> nNumber)) return false;
#ifdef SYS_poll
  if (nNumber == SYS_poll) return true;
#endif
  return nNumber == SYS_ppoll;
}

// Without a model the request list refuses the first message with an
// error-class entry at level 0; the logger then stops the process by SIGTERM,
// which the console run takes as a stop. Until that message comes, the agent
// waits for requests like any other.
TEST_F(AgentLifecycle, AFailedMessageModelEndsTheConsoleRunAtTheFirstMessage) {
  const std::string strStdout = dir_.file("stdout.txt");
  bool bWaitedBeforeTheMessage = false;
  bool bLoggedBeforeTheMessage = true;
  const ChildEnd end = runInChild(
      strStdout,
      [this] {
        int nStatus = 0;
        Snmp_pp::v3MP rogue(Snmp_pp::OctetStr("rogue-engine"), 1, nStatus);
        return runConsoleIn(dir_.moduleDir());
      },
      [&](pid_t pid) {
        if (!waitUntilBound(nPort_)) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(bWaitedBeforeTheMessage = waitsForARequest(pid)) && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        bLoggedBeforeTheMessage = logText().find(" ERROR(0) ") != std::string::npos;
        sendDatagram(nPort_, V2C_GET_REQUEST);
      });
  EXPECT_TRUE(bWaitedBeforeTheMessage);
  EXPECT_FALSE(bLoggedBeforeTheMessage);
  EXPECT_TRUE(end.bExited);
  EXPECT_EQ(end.nCode, 0);
  const std::string strLog = logText();
  const std::size_t nError = strLog.find(" ERROR(0) ");
  const std::size_t nExiting = strLog.find("Exiting now\n");
  const std::size_t nStop = strLog.find(STOP_LINE);
  ASSERT_NE(nError, std::string::npos);
  ASSERT_NE(nExiting, std::string::npos);
  ASSERT_NE(nStop, std::string::npos);
  EXPECT_LT(nError, nExiting);
  EXPECT_LT(nExiting, nStop);
  EXPECT_NE(readFile(strStdout).find("\nhandleSigno(): nSigno == 15 \n"), std::string::npos);
}

// runAgent(N) spends its budget in passes that wait up to a second each, so it
// returns once N whole seconds have passed, and not long after.
TEST_F(AgentLifecycle, ARunReturnsOnceItsBudgetIsSpent) {
  ASSERT_TRUE(initAgentIn(dir_.moduleDir()));
  constexpr int kBudgetSeconds = 2;
  const auto tStart = std::chrono::steady_clock::now();
  auto run = std::async(std::launch::async, [] { runAgent(kBudgetSeconds); });
  // A generous guard against a run that never ends, not a speed target.
  const bool bReturned = run.wait_for(std::chrono::seconds(kBudgetSeconds + 60)) == std::future_status::ready;
  EXPECT_TRUE(bReturned);
  if (!bReturned) {
    g_bStop.store(true);  // this process ends its run; the other tests run in their own
    run.wait();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(kBudgetSeconds));
}

// A stop set while a pass waits ends the run at the end of that pass, long
// before a large budget is spent. The stop flag is process-wide, so the run
// happens in a child.
TEST_F(AgentLifecycle, AStopDuringARunEndsItWithinAboutOnePass) {
  constexpr int kBudgetSeconds = 120;
  const std::string strStdout = dir_.file("stdout.txt");
  const ChildEnd end = runInChild(strStdout, [this] {
    if (!initAgentIn(dir_.moduleDir())) return 2;
    std::thread stopper([] {
      // Once the first pass has ticked, the loop is inside its budget.
      while (FakeHost::instance().calls(Call::ProcListGet) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      g_bStop.store(true);
    });
    const auto tStart = std::chrono::steady_clock::now();
    runAgent(kBudgetSeconds);
    const auto nSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - tStart).count();
    stopper.join();
    std::printf("returned after %lld s\n", static_cast<long long>(nSeconds));
    shutdownAgent();
    return nSeconds < kBudgetSeconds ? 0 : 1;
  });
  EXPECT_TRUE(end.bExited);
  EXPECT_EQ(end.nCode, 0) << readFile(strStdout);
}

TEST_F(AgentLifecycle, AFailedStartUpEndsTheConsoleRunWithExitCode1) {
  agent_test::HeldUdpPort held;
  useConfig(held.port());
  const std::string strStdout = dir_.file("stdout.txt");
  const ChildEnd end = runInChild(strStdout, [this] { return runConsoleIn(dir_.moduleDir()); });
  EXPECT_TRUE(end.bExited);
  EXPECT_EQ(end.nCode, 1);
  EXPECT_NE(readFile(strStdout).find("Initialize failed, exit.\n"), std::string::npos);
  EXPECT_NE(logText().find(STOP_LINE), std::string::npos);
}

// Each stop signal is caught once: the handler prints its notice and sets the
// flag, and the same signal again ends the process with its default action.
TEST(ConsoleSignals, EachStopSignalIsCaughtOnceThenEndsTheProcess) {
  for (int nSigno : {SIGINT, SIGTERM, SIGBREAK}) {
    AgentDir dir;
    const std::string strStdout = dir.file("stdout.txt");
    const ChildEnd end = runInChild(strStdout, [nSigno] {
      platform::installConsoleStopHandler(handleSigno);
      raise(nSigno);
      if (g_bStop.load()) std::printf("stop flag set\n");
      raise(nSigno);
      return 0;
    });
    EXPECT_TRUE(end.bSignaled) << nSigno;
    EXPECT_EQ(end.nSignal, nSigno);
    EXPECT_EQ(readFile(strStdout),
              "\nhandleSigno(): nSigno == " + std::to_string(nSigno) + " \nstop flag set\n");
  }
}

}  // namespace
