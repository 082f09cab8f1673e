// The service options of the built agent on a host that systemd does not run:
// "-s" from a console and under a notify socket the test owns, "-r" and "-u"
// without a service manager, as root and as another user, and (in test builds)
// against a stand-in systemctl.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "agent_sandbox.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string NO_MANAGER = "OpenSCManager() failed. Need administrator rights.\n";
constexpr const char* STOP_LINE = "USER(5) zph: ===================== stop =====================\n";

bool isBootedWithSystemd() { return fs::is_directory("/run/systemd/system"); }

RunResult runAgent(const AgentSandbox& sandbox, std::vector<std::string> argv,
                   const std::vector<std::string>& extraEnv = {}) {
  return runProgram(argv, sandbox.root(), std::chrono::seconds(30), extraEnv);
}

// systemd's places inside the sandbox, with a stand-in systemctl that every
// user may run. Test builds of the agent take them from the environment.
struct StandInSystemd {
  explicit StandInSystemd(const AgentSandbox& sandbox)
      : strRoot(sandbox.root() + "/systemd"),
        strUnitDir(strRoot + "/etc/systemd/system"),
        strTools(strRoot + "/bin") {
    for (const std::string& dir : {strUnitDir, strTools, strRoot + "/booted"}) makeDirs(dir);
    copyExecutable(std::string(HOSTPROBE_SOURCE_DIR) + "/tests/support/fake_systemctl.sh",
                   strTools + "/systemctl");
    fs::permissions(strTools + "/systemctl", fs::perms::others_exec | fs::perms::others_read,
                    fs::perm_options::add);
  }
  std::vector<std::string> env() const {
    return {"HOSTPROBE_TEST_UNIT_DIR=" + strUnitDir,
            "HOSTPROBE_TEST_SYSTEMCTL=" + strTools + "/systemctl",
            "HOSTPROBE_TEST_BOOTED_DIR=" + strRoot + "/booted"};
  }
  std::string unit() const { return strUnitDir + "/zph_snmp_agent.service"; }

  std::string strRoot;
  std::string strUnitDir;
  std::string strTools;
};

TEST(ServiceE2e, DashSInAConsolePrintsTheTwoDispatcherLinesAndExitsWith1) {
  AgentSandbox sandbox;
  const RunResult result = runAgent(sandbox, {sandbox.binary(), "-s"}, {"NOTIFY_SOCKET="});
  EXPECT_EQ(result.output,
            "StartServiceCtrlDispatcher() failed.\nMay not be started by Service Manager.\n");
  EXPECT_TRUE(result.status.exited);
  EXPECT_EQ(result.status.code, 1);
  EXPECT_FALSE(fs::exists(sandbox.binDir() + "/hostprobe.log"));
}

TEST(ServiceE2e, WithoutAServiceManagerRegistrationAndRemovalFail) {
  if (isBootedWithSystemd()) GTEST_SKIP() << "this host runs systemd";
  AgentSandbox sandbox;
  for (const char* option : {"-r", "-u"}) {
    const RunResult result = runAgent(sandbox, {sandbox.binary(), option});
    EXPECT_EQ(result.output, NO_MANAGER) << option;
    EXPECT_TRUE(result.status.exited) << option;
    EXPECT_EQ(result.status.code, 1) << option;
  }
}

// In test builds the user is the only thing missing: a stand-in systemd is
// there and would open for root.
TEST(ServiceE2e, ANonRootUserMayNotRegisterOrRemove) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  AgentSandbox sandbox;
  const StandInSystemd systemd(sandbox);
  // The other user must reach the executable.
  for (const std::string& dir : {sandbox.root(), sandbox.binDir()}) {
    fs::permissions(dir, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec, fs::perm_options::add);
  }
  for (const char* option : {"-r", "-u"}) {
    const RunResult result = runAgent(
        sandbox, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                  sandbox.binary(), option},
        systemd.env());
    EXPECT_EQ(result.output, NO_MANAGER) << option;
    EXPECT_TRUE(result.status.exited) << option;
    EXPECT_EQ(result.status.code, 1) << option;
  }
  EXPECT_FALSE(fs::exists(systemd.strTools + "/calls.log"));
}

// A datagram socket in the sandbox that stands where systemd's notify socket would.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && path.size() < sizeof address.sun_path &&
             bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }

  // The datagrams that came until one equals last, or the timeout passed.
  Lines receiveUntil(const std::string& last, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd item{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&item, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t length = recv(fd_, buffer, sizeof buffer, 0);
      if (length < 0) break;
      received_.emplace_back(buffer, static_cast<std::size_t>(length));
      if (received_.back() == last) break;
    }
    return received_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
  Lines received_;
};

// Under systemd: ready once it serves, stopping on SIGTERM, stopped last.
TEST(ServiceE2e, DashSUnderANotifySocketReportsReadyStoppingAndStopped) {
  AgentSandbox sandbox("hostprobe_fakehost");
  AgentConfig config;
  config.port = freeUdpPort();
  sandbox.writeConfig(config);
  NotifySocket notify(sandbox.root() + "/notify");
  ASSERT_TRUE(notify.bound());

  ASSERT_TRUE(sandbox.start({"-s"}, {"NOTIFY_SOCKET=" + sandbox.root() + "/notify"}));
  const Lines started = notify.receiveUntil("READY=1\nSTATUS=running", std::chrono::seconds(30));
  EXPECT_EQ(started, (Lines{"STATUS=start pending", "READY=1\nSTATUS=running"}));
  ASSERT_TRUE(sandbox.waitUntilListening(config.port, std::chrono::seconds(30)));
  // It works in its program's folder, where its saved data belongs.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(sandbox.pid()) + "/cwd"), fs::canonical(sandbox.binDir()));
  sandbox.sendSignal(SIGTERM);
  const Lines all = notify.receiveUntil("STATUS=stopped", std::chrono::seconds(30));
  const ExitStatus status = sandbox.wait(std::chrono::seconds(30));

  EXPECT_EQ(all, (Lines{"STATUS=start pending", "READY=1\nSTATUS=running",
                        "STOPPING=1\nSTATUS=stop pending", "STATUS=stopped"}));
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  // The service run installs no console handler: no signal notice.
  EXPECT_EQ(sandbox.output().find("handleSigno"), std::string::npos) << sandbox.output();
  EXPECT_EQ(countOf(sandbox.log(), STOP_LINE), 1) << sandbox.log();
}

// A start-up that fails (its port taken) goes from running to stopped and
// exits with 1, so systemd marks the unit failed.
TEST(ServiceE2e, DashSWhoseStartUpFailsUnderANotifySocketExitsWith1) {
  AgentSandbox sandbox("hostprobe_fakehost");
  HeldUdpPort held;
  AgentConfig config;
  config.port = held.port();
  sandbox.writeConfig(config);
  NotifySocket notify(sandbox.root() + "/notify");
  ASSERT_TRUE(notify.bound());

  ASSERT_TRUE(sandbox.start({"-s"}, {"NOTIFY_SOCKET=" + sandbox.root() + "/notify"}));
  const Lines all = notify.receiveUntil("STATUS=stopped", std::chrono::seconds(30));
  const ExitStatus status = sandbox.wait(std::chrono::seconds(30));

  EXPECT_EQ(all, (Lines{"STATUS=start pending", "READY=1\nSTATUS=running", "STATUS=stopped"}));
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  EXPECT_NE(sandbox.output().find("Initialize failed, exit.\n"), std::string::npos) << sandbox.output();
}

#ifdef HOSTPROBE_TEST_HOOKS
// Test builds take systemd's places from the environment: here a stand-in
// systemctl and a unit directory inside the sandbox.
TEST(ServiceE2e, RegisterTwiceThenRemoveARunningServiceThroughSystemctl) {
  AgentSandbox sandbox;
  const StandInSystemd systemd(sandbox);
  writeFile(systemd.strTools + "/scenario", "state=active\nafter_stop=inactive-after:1\n");
  const std::vector<std::string> env = systemd.env();
  const std::string strUnit = systemd.unit();

  RunResult result = runAgent(sandbox, {sandbox.binary(), "-r"}, env);
  EXPECT_EQ(result.output, "\nSuccessfully registered system service zph_snmp_agent.\n");
  EXPECT_EQ(result.status.code, 0);
  EXPECT_EQ(readFile(strUnit),
            "[Unit]\n"
            "Description=The SNMP agent of ZPH.\n"
            "[Service]\n"
            "Type=notify\n"
            "NotifyAccess=main\n"
            "ExecStart=\"" + sandbox.binDir() + "//hostprobe\" -s\n"
            "WorkingDirectory=" + sandbox.binDir() + "\n"
            "Restart=no\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");

  result = runAgent(sandbox, {sandbox.binary(), "-r"}, env);
  EXPECT_EQ(result.output, "System service zph_snmp_agent already exists.\n");
  EXPECT_EQ(result.status.code, 1);

  result = runAgent(sandbox, {sandbox.binary(), "-u"}, env);
  EXPECT_EQ(result.output, "\nSuccessfully unregistered system service zph_snmp_agent.\n");
  EXPECT_EQ(result.status.code, 0);
  EXPECT_FALSE(fs::exists(strUnit));

  const std::string show = "show -p ActiveState --value zph_snmp_agent.service";
  EXPECT_EQ(readFile(systemd.strTools + "/calls.log"),
            "daemon-reload\nenable zph_snmp_agent.service\ndaemon-reload\n" + show + "\n" +
                "stop --no-block zph_snmp_agent.service\n" + show + "\n" + show + "\n" +
                "disable zph_snmp_agent.service\ndaemon-reload\nreset-failed zph_snmp_agent.service\n");
}
#endif

}  // namespace
}  // namespace e2e
