// The systemd backend against a stand-in systemctl in a temporary folder
// whose path holds a blank, a '$' and a ';', so that any shell between the
// backend and the program would show.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../../../support/local_resources.h"
#include "platform/unix/systemd/command.h"
#include "platform/unix/systemd/systemd_scm.h"

namespace {

namespace fs = std::filesystem;
using platform::systemd::runCommand;
using platform::systemd::SystemdPaths;
using platform::systemd::SystemdScm;
using Lines = std::vector<std::string>;

constexpr const char* UNIT = "zph_snmp_agent.service";
constexpr const char* DESCRIPTION = "The SNMP agent of ZPH.";

std::string unitFor(const std::string& strExecStart, const std::string& strWorkingDirectory, bool bDescribed) {
  return std::string("[Unit]\n") + (bDescribed ? "Description=The SNMP agent of ZPH.\n" : "") +
         "[Service]\n"
         "Type=notify\n"
         "NotifyAccess=main\n"
         "ExecStart=" + strExecStart + " -s\n"
         "WorkingDirectory=" + strWorkingDirectory + "\n"
         "Restart=no\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

Lines linesOf(const std::string& strText) {
  Lines lines;
  std::size_t nStart = 0;
  for (std::size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1) {
    lines.push_back(strText.substr(nStart, nEnd - nStart));
  }
  return lines;
}

// Standard error of a program run to its end, and whether it exited with 0.
struct Checked {
  bool bZero = false;
  std::string strErrors;
};
Checked checkWith(const std::vector<std::string>& argv) {
  std::vector<std::string> shell{"/bin/sh", "-c", "exec \"$@\" 2>&1 >/dev/null", "sh"};
  shell.insert(shell.end(), argv.begin(), argv.end());
  const auto result = runCommand(shell, std::chrono::seconds(120));
  return {result.bFinished && result.nExitCode == 0, result.strOutput};
}

class SystemdBackend : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the service manager opens only for root";
    fs::create_directories(unitDir());
    fs::create_directories(root() + "/booted");
    fs::create_directories(toolDir());
    fs::copy_file(std::string(HOSTPROBE_SOURCE_DIR) + "/tests/support/fake_systemctl.sh",
                  toolDir() + "/systemctl");
    fs::permissions(toolDir() + "/systemctl", fs::perms::owner_all | fs::perms::group_exec |
                                                  fs::perms::others_exec | fs::perms::group_read |
                                                  fs::perms::others_read);
  }

  std::string root() const { return dir_.path(); }
  std::string unitDir() const { return root() + "/etc/systemd/system"; }
  std::string toolDir() const { return root() + "/bin $HOME;x"; }
  std::string unitPath() const { return unitDir() + "/" + UNIT; }
  SystemdPaths paths() const { return {unitDir(), toolDir() + "/systemctl", root() + "/booted"}; }
  void scenario(const std::string& strText) const {
    test_support::writeFile(toolDir() + "/scenario", strText);
  }
  Lines calls() const { return linesOf(test_support::readFile(toolDir() + "/calls.log")); }
  void forgetCalls() const { fs::remove(toolDir() + "/calls.log"); }

  // A program the unit can name: an executable in a new directory dirName.
  std::string programIn(const std::string& dirName) const {
    const std::string strDir = root() + "/" + dirName + "/";
    fs::create_directories(strDir);
    fs::copy_file("/bin/true", strDir + "hostprobe");
    return strDir;
  }

  SC_HANDLE create(SystemdScm& scm, SC_HANDLE hManager, const std::string& strCommandLine) {
    const platform::ServiceCreation creation{"zph_snmp_agent", "zph_snmp_agent", SERVICE_ALL_ACCESS,
                                             SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                             SERVICE_ERROR_NORMAL, strCommandLine.c_str(),
                                             nullptr, nullptr, nullptr, nullptr, nullptr};
    return scm.createService(hManager, creation);
  }
  // A registered unit, as create and describe leave it, with the calls forgotten.
  void registerUnit(SystemdScm& scm, SC_HANDLE hManager) {
    SC_HANDLE hService = create(scm, hManager, "\"" + programIn("bin") + "/hostprobe\" -s");
    ASSERT_NE(hService, nullptr);
    scm.closeHandle(hService);
    forgetCalls();
  }

  // A backend with the manager and a registered unit open, the unit with
  // dwAccess; the calls so far forgotten.
  void openRegisteredUnit(DWORD dwAccess,
                          std::chrono::milliseconds nLimit = std::chrono::seconds(30)) {
    scm_ = std::make_unique<SystemdScm>(paths(), nLimit);
    hManager_ = scm_->openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    registerUnit(*scm_, hManager_);
    hService_ = scm_->openService(hManager_, "zph_snmp_agent", dwAccess);
    ASSERT_NE(hService_, nullptr);
  }
  void TearDown() override {
    if (!scm_) return;
    scm_->closeHandle(hService_);
    scm_->closeHandle(hManager_);
  }

  test_support::TempDir dir_{"hostprobe systemd"};
  std::unique_ptr<SystemdScm> scm_;
  SC_HANDLE hManager_ = nullptr;
  SC_HANDLE hService_ = nullptr;
};

TEST_F(SystemdBackend, TheManagerOpensOnlyOnABootedHostWithSystemctl) {
  SystemdScm scm(paths());
  SC_HANDLE hManager = scm.openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  EXPECT_NE(hManager, nullptr);
  EXPECT_EQ(scm.closeHandle(hManager), 1);
  EXPECT_EQ(scm.closeHandle(hManager), 0);

  SystemdPaths notBooted = paths();
  notBooted.strBootedDir = root() + "/missing";
  SystemdPaths noSystemctl = paths();
  noSystemctl.strSystemctl = root() + "/missing/systemctl";
  for (const SystemdPaths& without : {notBooted, noSystemctl}) {
    SystemdScm unreachable(without);
    EXPECT_EQ(unreachable.openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  }
  EXPECT_TRUE(calls().empty());
}

// Blanks, '%' and '$' in the directory: the unit names the program and its
// directory exactly, systemd reads it without a complaint and can enable it.
TEST_F(SystemdBackend, CreationWritesAUnitSystemdAcceptsAndEnables) {
  const std::string strDir = programIn("agent dir 100%d $USER");
  SystemdScm scm(paths());
  SC_HANDLE hManager = scm.openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  EXPECT_EQ(scm.openService(hManager, "zph_snmp_agent", SERVICE_QUERY_CONFIG), nullptr);

  SC_HANDLE hService = create(scm, hManager, "\"" + strDir + "/hostprobe\" -s");
  ASSERT_NE(hService, nullptr);
  const std::string strExecStart = "\"" + root() + "/agent dir 100%%d $USER//hostprobe\"";
  const std::string strWorkingDirectory = root() + "/agent dir 100%%d $USER";
  EXPECT_EQ(test_support::readFile(unitPath()), unitFor(strExecStart, strWorkingDirectory, false));
  EXPECT_EQ(calls(), (Lines{"daemon-reload", std::string("enable ") + UNIT}));

  char szDescription[] = "The SNMP agent of ZPH.";
  SERVICE_DESCRIPTIONA description{szDescription};
  EXPECT_EQ(scm.changeConfig2(hService, SERVICE_CONFIG_DESCRIPTION, &description), 1);
  EXPECT_EQ(test_support::readFile(unitPath()), unitFor(strExecStart, strWorkingDirectory, true));
  EXPECT_EQ(calls(), (Lines{"daemon-reload", std::string("enable ") + UNIT, "daemon-reload"}));
  EXPECT_EQ(fs::status(unitPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // Nothing but the unit was left in the unit directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(unitDir()), fs::directory_iterator()), 1);

  const Checked verified = checkWith({"systemd-analyze", "verify", unitPath()});
  EXPECT_TRUE(verified.bZero);
  EXPECT_EQ(verified.strErrors, "");
  EXPECT_TRUE(checkWith({"systemctl", "--root=" + root(), "enable", UNIT}).bZero);
  EXPECT_TRUE(fs::is_symlink(unitDir() + "/multi-user.target.wants/" + UNIT));

  // Now the service exists, for a second registration too.
  SC_HANDLE hExisting = scm.openService(hManager, "zph_snmp_agent", SERVICE_QUERY_CONFIG);
  EXPECT_NE(hExisting, nullptr);
  EXPECT_EQ(create(scm, hManager, "\"" + strDir + "/hostprobe\" -s"), nullptr);
  EXPECT_EQ(test_support::readFile(unitPath()), unitFor(strExecStart, strWorkingDirectory, true));
  for (SC_HANDLE hOpen : {hExisting, hService, hManager}) EXPECT_EQ(scm.closeHandle(hOpen), 1);
}

// systemd refuses a quote, an apostrophe or a backslash in a program path, and
// a unit line cannot hold a line break: such a service is never written.
TEST_F(SystemdBackend, APathSystemdCannotExpressIsRefusedBeforeAnythingIsWritten) {
  SystemdScm scm(paths());
  SC_HANDLE hManager = scm.openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  const std::string commandLines[] = {
      "\"/opt/a\"b//hostprobe\" -s", "\"/opt/it's//hostprobe\" -s", "\"/opt/a\\b//hostprobe\" -s",
      "\"/opt/a\nb//hostprobe\" -s", "\"opt//hostprobe\" -s",       "/opt//hostprobe -s",
      "\"/opt//hostprobe\" -s;reboot", "\"/opt//hostprobe\"-s"};
  for (const std::string& strCommandLine : commandLines) {
    EXPECT_EQ(create(scm, hManager, strCommandLine), nullptr) << strCommandLine;
  }
  EXPECT_TRUE(fs::is_empty(unitDir()));
  EXPECT_TRUE(calls().empty());
  scm.closeHandle(hManager);
}

TEST_F(SystemdBackend, AFailedReloadOrEnableRemovesTheUnitAgain) {
  struct Case {
    const char* scenario;
    Lines calls;
  };
  const Case cases[] = {
      {"daemon-reload=fail\n", {"daemon-reload"}},
      {"enable=fail\n", {"daemon-reload", std::string("enable ") + UNIT, "daemon-reload"}},
  };
  SystemdScm scm(paths());
  SC_HANDLE hManager = scm.openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  const std::string strDir = programIn("bin");
  for (const Case& failing : cases) {
    scenario(failing.scenario);
    forgetCalls();
    EXPECT_EQ(create(scm, hManager, "\"" + strDir + "/hostprobe\" -s"), nullptr);
    EXPECT_FALSE(fs::exists(unitPath())) << failing.scenario;
    EXPECT_EQ(calls(), failing.calls) << failing.scenario;
  }
  scm.closeHandle(hManager);
}

TEST_F(SystemdBackend, UnitStatesMapToServiceStates) {
  struct Case {
    const char* scenario;
    BOOL bResult;
    DWORD dwState;
  };
  const Case cases[] = {
      {"state=inactive\n", 1, SERVICE_STOPPED},      {"state=failed\n", 1, SERVICE_STOPPED},
      {"state=activating\n", 1, SERVICE_START_PENDING},
      {"state=deactivating\n", 1, SERVICE_STOP_PENDING},
      {"state=active\n", 1, SERVICE_RUNNING},        {"state=reloading\n", 1, SERVICE_RUNNING},
      {"state=maintenance\n", 0, 0},                 {"show=fail\n", 0, 0},
  };
  openRegisteredUnit(SERVICE_QUERY_STATUS);
  for (const Case& state : cases) {
    scenario(state.scenario);
    SERVICE_STATUS status = {};
    EXPECT_EQ(scm_->queryStatus(hService_, &status), state.bResult) << state.scenario;
    if (state.bResult == 1) {
      EXPECT_EQ(status.dwCurrentState, state.dwState) << state.scenario;
    }
  }
  EXPECT_EQ(calls(), Lines(8, std::string("show -p ActiveState --value ") + UNIT));
}

// The stop is asked for without waiting; the record then holds the state
// systemd reports right after.
TEST_F(SystemdBackend, AStopIsAskedForWithoutWaitingAndTheRecordHoldsTheNextState) {
  openRegisteredUnit(DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS);
  SystemdScm& scm = *scm_;
  SC_HANDLE hService = hService_;
  scenario("state=active\nstop=refuse\n");
  SERVICE_STATUS status = {};
  EXPECT_EQ(scm.control(hService, SERVICE_CONTROL_STOP, &status), 0);
  EXPECT_EQ(scm.control(hService, SERVICE_CONTROL_PAUSE, &status), 0);

  scenario("state=active\nafter_stop=inactive-after:2\n");
  EXPECT_EQ(scm.control(hService, SERVICE_CONTROL_STOP, &status), 1);
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
  EXPECT_EQ(scm.queryStatus(hService, &status), 1);
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
  EXPECT_EQ(scm.queryStatus(hService, &status), 1);
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  const std::string show = std::string("show -p ActiveState --value ") + UNIT;
  const std::string stop = std::string("stop --no-block ") + UNIT;
  EXPECT_EQ(calls(), (Lines{stop, stop, show, show, show}));
}

TEST_F(SystemdBackend, DeletionDisablesRemovesReloadsAndForgetsAFailure) {
  openRegisteredUnit(DELETE);
  scenario("disable=fail\n");
  EXPECT_EQ(scm_->deleteService(hService_), 0);
  EXPECT_TRUE(fs::exists(unitPath()));
  scenario("reset-failed=fail\n");
  EXPECT_EQ(scm_->deleteService(hService_), 1);
  EXPECT_FALSE(fs::exists(unitPath()));
  EXPECT_EQ(calls(), (Lines{std::string("disable ") + UNIT, std::string("disable ") + UNIT,
                            "daemon-reload", std::string("reset-failed ") + UNIT}));
  EXPECT_EQ(scm_->openService(hManager_, "zph_snmp_agent", DELETE), nullptr);
}

// A handle does only what it was opened for, and a name never leaves the
// unit directory.
TEST_F(SystemdBackend, AHandleDoesOnlyWhatItsAccessAllows) {
  openRegisteredUnit(SERVICE_QUERY_CONFIG);
  SystemdScm& scm = *scm_;
  SC_HANDLE hService = hService_;
  SC_HANDLE hManager = hManager_;
  SERVICE_STATUS status = {};
  char szDescription[] = "x";
  SERVICE_DESCRIPTIONA description{szDescription};
  EXPECT_EQ(scm.queryStatus(hService, &status), 0);
  EXPECT_EQ(scm.control(hService, SERVICE_CONTROL_STOP, &status), 0);
  EXPECT_EQ(scm.deleteService(hService), 0);
  EXPECT_EQ(scm.changeConfig2(hService, SERVICE_CONFIG_DESCRIPTION, &description), 0);
  EXPECT_EQ(scm.queryStatus(hManager, &status), 0);
  for (const char* name : {"../system/zph_snmp_agent", "", "zph snmp"}) {
    EXPECT_EQ(scm.openService(hManager, name, SERVICE_QUERY_CONFIG), nullptr) << name;
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(fs::exists(unitPath()));
}

// A systemctl that hangs is killed at the time limit and counts as failed.
TEST_F(SystemdBackend, EveryCallHasATimeLimit) {
  constexpr auto LIMIT = std::chrono::seconds(1);
  openRegisteredUnit(SERVICE_QUERY_STATUS);
  SystemdScm limited(paths(), LIMIT);
  SC_HANDLE hManager = limited.openManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE hService = limited.openService(hManager, "zph_snmp_agent", SERVICE_QUERY_STATUS);
  scenario("show=hang\n");
  SERVICE_STATUS status = {};
  const auto tStart = std::chrono::steady_clock::now();
  EXPECT_EQ(limited.queryStatus(hService, &status), 0);
  const auto elapsed = std::chrono::steady_clock::now() - tStart;
  EXPECT_GE(elapsed, LIMIT);
  // The stand-in would sleep 600 s.
  EXPECT_LT(elapsed, std::chrono::seconds(300));
  // Once the stand-in got as far as its sleep, that is what was killed and reaped.
  const std::string strPid = test_support::readFile(toolDir() + "/hung.pid");
  if (!strPid.empty()) {
    EXPECT_NE(kill(std::stoi(strPid), 0), 0);
    EXPECT_EQ(errno, ESRCH);
  }
  limited.closeHandle(hService);
  limited.closeHandle(hManager);
}

// Runs body in a child process and tells how the child ended: its exit code,
// or minus the number of the signal that ended it. whileRunning gets the pid.
int endOfChild(const std::function<int()>& body, const std::function<void(pid_t)>& whileRunning) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  if (pid < 0) return 255;
  whileRunning(pid);
  int nRaw = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &nRaw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &nRaw, 0);
      return 254;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -WTERMSIG(nRaw);
}

// What the service entry of a dispatcher test sees; it runs in a child.
struct ServiceSide {
  static inline int nToParent = -1;
  static inline int nFromParent = -1;
  static inline std::atomic<bool> bStop{false};
  static inline std::thread::id dispatcherThread;
  static inline std::thread::id handlerThread;
  static inline SERVICE_STATUS_HANDLE hStatus = nullptr;

  static void tell(char c) { (void)!write(nToParent, &c, 1); }
  static char hear() {
    char c = 0;
    (void)!read(nFromParent, &c, 1);
    return c;
  }
  static void WINAPI handler(DWORD dwControl) {
    handlerThread = std::this_thread::get_id();
    if (dwControl == SERVICE_CONTROL_STOP) bStop.store(true);
  }
};

class SystemdDispatch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(toParent_), 0);
    ASSERT_EQ(pipe(fromParent_), 0);
    ServiceSide::nToParent = toParent_[1];
    ServiceSide::nFromParent = fromParent_[0];
  }
  void TearDown() override {
    for (int fd : {toParent_[0], toParent_[1], fromParent_[0], fromParent_[1]}) close(fd);
  }
  // Runs the dispatcher in a child with service as its entry, under a notify
  // socket path that nobody reads.
  int dispatchInChild(LPSERVICE_MAIN_FUNCTIONA service, const std::function<void(pid_t)>& parent) {
    const std::string strSocket = dir_.path() + "/notify";
    return endOfChild(
        [&] {
          setenv("NOTIFY_SOCKET", strSocket.c_str(), 1);
          ServiceSide::dispatcherThread = std::this_thread::get_id();
          SystemdScm scm;
          platform::installScm(&scm);
          char szName[] = "zph_snmp_agent";
          const SERVICE_TABLE_ENTRYA table[] = {{szName, service}, {nullptr, nullptr}};
          const BOOL bDispatched = scm.startDispatcher(table);
          return bDispatched == 1 && ServiceSide::handlerThread == ServiceSide::dispatcherThread ? 0 : 1;
        },
        parent);
  }
  char hearFromChild() {
    char c = 0;
    pollfd item{toParent_[0], POLLIN, 0};
    if (poll(&item, 1, 60000) == 1) (void)!read(toParent_[0], &c, 1);
    return c;
  }
  void tellChild(char c) { (void)!write(fromParent_[1], &c, 1); }

  test_support::TempDir dir_{"hostprobe-dispatch"};
  int toParent_[2] = {-1, -1};
  int fromParent_[2] = {-1, -1};
};

// A SIGTERM from outside that comes before the handler is registered waits
// for it, and reaches it on the dispatcher's thread, as the stop control.
TEST_F(SystemdDispatch, ASigtermFromOutsideBecomesTheStopControlOnTheDispatcherThread) {
  const int nEnd = dispatchInChild(
      [](DWORD, LPSTR*) {
        ServiceSide::tell('r');
        ServiceSide::hear();
        ServiceSide::hStatus = scm::RegisterServiceCtrlHandlerA("zph_snmp_agent", ServiceSide::handler);
        while (!ServiceSide::bStop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      [this](pid_t pid) {
        if (hearFromChild() != 'r') return;
        kill(pid, SIGTERM);
        tellChild('g');
      });
  EXPECT_EQ(nEnd, 0);
}

// The logger's SIGTERM, raised inside the process, ends the service process.
TEST_F(SystemdDispatch, ASigtermTheProcessRaisesItselfEndsIt) {
  const int nEnd = dispatchInChild(
      [](DWORD, LPSTR*) {
        ServiceSide::hStatus = scm::RegisterServiceCtrlHandlerA("zph_snmp_agent", ServiceSide::handler);
        std::raise(SIGTERM);
        // Until the dispatcher's thread ends the process.
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      [](pid_t) {});
  EXPECT_EQ(nEnd, -SIGTERM);
}

TEST(SystemdDispatcher, OutsideASystemdServiceTheDispatcherFailsAtOnce) {
  unsetenv("NOTIFY_SOCKET");
  SystemdScm scm;
  char szName[] = "zph_snmp_agent";
  const SERVICE_TABLE_ENTRYA table[] = {{szName, [](DWORD, LPSTR*) {}}, {nullptr, nullptr}};
  EXPECT_EQ(scm.startDispatcher(table), 0);
  EXPECT_EQ(scm.registerHandler("zph_snmp_agent", [](DWORD) {}), nullptr);
}

}  // namespace
