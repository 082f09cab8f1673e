// hostprobe.exe, the agent of the Windows build, run under Wine from a
// temporary folder and queried from this side with Net-SNMP's tools: every
// group against what Linux itself reports beneath Wine, the operating-system
// identity of the versions a Wine prefix can pose as, the console stop and
// the service commands. The Windows stage names the Windows build folder in
// HOSTPROBE_WINDOWS_BUILD; without it there is no Windows program to run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Wine may start a program slowly on a loaded machine.
constexpr auto kWineTimeout = 120s;
constexpr const char* kCommunity = "e2e-community";
constexpr const char* kChildArgument = "--wait-to-be-ended";

std::string windowsBuild() {
  const char* folder = std::getenv("HOSTPROBE_WINDOWS_BUILD");
  return folder == nullptr ? "" : folder;
}

std::string wineRun() { return windowsBuild() + "/wine_run.sh"; }

// The Windows form of a Linux path, as Wine's Z: drive shows it.
std::string windowsPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// A Windows program ends its lines with a carriage return and a line feed.
std::string withUnixLineEnds(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

RunResult runWine(const std::vector<std::string>& command, const std::string& workDir) {
  std::vector<std::string> argv{wineRun()};
  argv.insert(argv.end(), command.begin(), command.end());
  RunResult result = runProgram(argv, workDir, kWineTimeout);
  result.output = withUnixLineEnds(result.output);
  return result;
}

// A copy of hostprobe.exe beside its configuration in a folder of its own,
// named folderName inside a temporary one when a name is given.
class WindowsAgent {
 public:
  explicit WindowsAgent(const std::string& folderName = "")
      : folder_(folderName.empty() ? dir_.path() : dir_.path() + "/" + folderName),
        exe_(folder_ + "/hostprobe.exe"),
        outputPath_(dir_.path() + "/output") {
    makeDirs(folder_);
    copyExecutable(windowsBuild() + "/src/agent_host/hostprobe.exe", exe_);
    config_.community = kCommunity;
    usePort(freeUdpPort());
  }

  const std::string& dir() const { return folder_; }
  int port() const { return config_.port; }
  const AgentConfig& config() const { return config_; }
  std::string output() const { return withUnixLineEnds(readFile(outputPath_)); }
  std::string log() const { return readFile(folder_ + "/hostprobe.log"); }
  void usePort(int port) {
    config_.port = port;
    writeFile(folder_ + "/snmp_agent_cfg.xml", config_.toXml());
  }

  // A console run, until it answers SNMP; started elsewhere, so only the
  // program's own folder can hold the configuration it answers with.
  bool start() {
    child_.start({wineRun(), exe_}, dir_.path(), outputPath_, outputPath_);
    const SnmpTools tools(config_.port);
    return pollEvery(200ms, kWineTimeout, [&] { return answers(tools) || !child_.running(); }) &&
           child_.running();
  }
  ExitStatus interrupt() {
    child_.sendSignal(SIGINT);
    return child_.wait(60s);
  }
  RunResult run(const std::string& option) const { return runWine({exe_, option}, folder_); }

  bool answers(const SnmpTools& tools) const {
    return ask(tools, "snmpget", community("2c", kCommunity), {"1.3.6.1.2.1.1.1.0"}, 1).ok();
  }

 private:
  TempDir dir_;
  std::string folder_;
  std::string exe_;
  std::string outputPath_;
  AgentConfig config_;
  ChildProcess child_;
};

std::map<std::string, std::string> valuesOf(const Answer& answer) {
  std::map<std::string, std::string> values;
  for (const Binding& binding : answer.bindings) values[binding.oid] = binding.value;
  return values;
}

// A table's cells: row index (the sub-identifiers after the column) to column to binding.
using Rows = std::map<std::string, std::map<std::uint64_t, Binding>>;

Rows walkTable(const SnmpTools& tools, const std::string& entry) {
  Rows rows;
  for (const Binding& binding : ask(tools, "snmpwalk", community("2c", kCommunity), {entry}).bindings) {
    const std::vector<std::uint64_t> arcs = arcsBelow(binding.oid, entry);
    if (arcs.size() < 2) continue;
    std::string index;
    for (std::size_t i = 1; i < arcs.size(); ++i) index += "." + std::to_string(arcs[i]);
    rows[index][arcs[0]] = binding;
  }
  return rows;
}

std::string cpuinfoField(const std::string& name) {
  std::istringstream lines(readFile("/proc/cpuinfo"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name, 0) != 0) continue;
    const std::size_t colon = line.find(':');
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
  }
  return "";
}

long long memTotalKb() {
  std::istringstream lines(readFile("/proc/meminfo"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("MemTotal:", 0) == 0) return std::atoll(line.c_str() + 9);
  }
  return -1;
}

// /proc/net/dev's counters by interface, in the order of the table's columns
// 6 to 11: packets in and out, errors in and out, drops in and out.
std::map<std::string, std::vector<unsigned long long>> netDevCounters() {
  std::map<std::string, std::vector<unsigned long long>> counters;
  std::istringstream lines(readFile("/proc/net/dev"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    std::istringstream fields(line.substr(colon + 1));
    unsigned long long f[16] = {};
    for (auto& value : f) fields >> value;
    counters[name] = {f[1], f[9], f[2], f[10], f[3], f[11]};
  }
  return counters;
}

constexpr const char* kService = "zph_snmp_agent";

// Starts the registered service until it answers SNMP. The manager may refuse
// a start while it is busy: that start had no effect and is asked for again.
bool startServiceUntilItAnswers(const WindowsAgent& agent) {
  const SnmpTools tools(agent.port());
  return pollEvery(1s, kWineTimeout, [&] {
    if (agent.answers(tools)) return true;
    runWine({"sc", "start", kService}, agent.dir());
    return false;
  });
}

// What "sc query" says of the service.
std::string serviceQuery(const WindowsAgent& agent) { return runWine({"sc", "query", kService}, agent.dir()).output; }

bool waitUntilServiceStopped(const WindowsAgent& agent) {
  return pollEvery(500ms, kWineTimeout, [&] { return serviceQuery(agent).find("STOPPED") != std::string::npos; });
}

// "-u". Wine's service manager may refuse to open a service it has just
// created while it still holds its database lock; that open has no effect,
// so it is tried again.
RunResult removeService(const WindowsAgent& agent) {
  RunResult removed;
  pollEvery(500ms, kWineTimeout, [&] {
    removed = agent.run("-u");
    return removed.output.find("System service zph_snmp_agent not exists.") == std::string::npos;
  });
  return removed;
}

// The value of one line of "sc query", such as "WIN32_EXIT_CODE".
std::string queryField(const std::string& query, const std::string& field) {
  std::istringstream lines(query);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(field);
    if (at == std::string::npos || line.find(':', at) == std::string::npos) continue;
    std::string value = line.substr(line.find(':', at) + 1);
    value.erase(0, value.find_first_not_of(' '));
    return value.substr(0, value.find(' '));
  }
  return "";
}

// The Linux pids of the processes whose command line begins with these
// arguments: Wine gives a program's Linux process its Windows command line.
std::vector<pid_t> processesRunning(const std::vector<std::string>& arguments) {
  std::string prefix;
  for (const std::string& argument : arguments) prefix += argument + '\0';
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (readFile("/proc/" + name + "/cmdline").rfind(prefix, 0) == 0) pids.push_back(std::stoi(name));
  }
  closedir(proc);
  return pids;
}

// What the agent has saved in "config" beside the program, every file's text.
std::string savedData(const WindowsAgent& agent) {
  std::string saved;
  for (const auto& file : std::filesystem::directory_iterator(agent.dir() + "/config")) saved += readFile(file.path());
  return saved;
}

class WindowsAgentE2e : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(windowsBuild().empty()) << "HOSTPROBE_WINDOWS_BUILD names no Windows build"; }
};

TEST_F(WindowsAgentE2e, EveryGroupAnswersWithTheFiguresOfTheHostBeneathWine) {
  WindowsAgent agent;
  ASSERT_TRUE(agent.start()) << agent.output();
  const SnmpTools tools(agent.port());
  const std::string base = "1.3.6.1.4.1.60000.";

  // Interface counters first: this is the table's first refresh, so its
  // figures are read between the two looks at /proc/net/dev.
  const std::map<std::string, std::vector<unsigned long long>> before = netDevCounters();
  const Rows interfaces = walkTable(tools, base + "5.1");
  const std::map<std::string, std::vector<unsigned long long>> after = netDevCounters();
  ASSERT_FALSE(interfaces.empty());
  for (const auto& [index, row] : interfaces) {
    ASSERT_EQ(row.count(2), 1u) << index;
    const std::string& name = row.at(2).value;
    ASSERT_EQ(before.count(name), 1u) << name << " is no interface of this host";
    if (after.count(name) == 0) continue;  // removed by another program meanwhile
    for (std::uint64_t column = 6; column <= 11; ++column) {
      ASSERT_EQ(row.count(column), 1u) << name << " column " << column;
      EXPECT_EQ(row.at(column).type, "Counter64") << name << " column " << column;
      const unsigned long long value = std::stoull(row.at(column).value);
      EXPECT_LE(before.at(name)[column - 6], value) << name << " column " << column;
      EXPECT_LE(value, after.at(name)[column - 6]) << name << " column " << column;
    }
  }

  const Answer scalars = ask(tools, "snmpget", community("2c", kCommunity),
                             {base + "1.1", base + "1.3", base + "1.4", base + "2.1", base + "3.1"});
  ASSERT_TRUE(scalars.ok()) << scalars.run.output;
  auto values = valuesOf(scalars);
  EXPECT_EQ(std::atol(values[base + "1.1"].c_str()), sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_EQ(values[base + "1.3"], cpuinfoField("vendor_id"));
  EXPECT_FALSE(values[base + "1.4"].empty());
  EXPECT_NE(values[base + "1.4"].front(), ' ');
  const double totalMb = std::atof(values[base + "2.1"].c_str());
  const double linuxMb = memTotalKb() / 1024.0;
  EXPECT_NEAR(totalMb, linuxMb, linuxMb / 100) << "within 1 % of MemTotal";
  char hostName[256] = {};
  gethostname(hostName, sizeof hostName - 1);
  std::string expectedHost = hostName;
  expectedHost = expectedHost.substr(0, expectedHost.find('.'));
  std::string reportedHost = values[base + "3.1"];
  for (std::string* name : {&expectedHost, &reportedHost}) {
    std::transform(name->begin(), name->end(), name->begin(), [](unsigned char c) { return std::tolower(c); });
  }
  EXPECT_EQ(reportedHost, expectedHost);

  // The prefix's fixed drives: C: its own folder, Z: the Linux root.
  const Rows drives = walkTable(tools, base + "4.1");
  std::map<std::string, long long> totalsByDrive;
  for (const auto& [index, row] : drives) {
    if (row.count(2) != 0 && row.count(3) != 0) totalsByDrive[row.at(2).value] = integerOf(row.at(3));
  }
  ASSERT_EQ(totalsByDrive.count("C:\\"), 1u) << drives.size() << " rows";
  ASSERT_EQ(totalsByDrive.count("Z:\\"), 1u) << drives.size() << " rows";
  struct statvfs root {};
  ASSERT_EQ(statvfs("/", &root), 0);
  const long long rootMb = static_cast<long long>(root.f_blocks * root.f_frsize / (1024 * 1024));
  EXPECT_NEAR(totalsByDrive["Z:\\"], rootMb, 1);

  // A child with arguments that need quoting, found by its name and arguments.
  ChildProcess child;
  const TempDir childDir;
  ASSERT_TRUE(child.start({wineRun(), windowsBuild() + "/tests/sysinfo/sysinfo_windows_tests.exe", kChildArgument,
                           "two words", "end"},
                          childDir.path(), childDir.path() + "/out", childDir.path() + "/out"));
  const auto startedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  std::map<std::uint64_t, Binding> childRow;
  const bool listed = pollEvery(500ms, kWineTimeout, [&] {
    for (const auto& [index, row] : walkTable(tools, base + "6.7")) {
      // A walk goes column by column, so a row that appeared during it may lack
      // its first columns: such a row is looked for again in the next walk.
      const bool whole = row.count(1) != 0 && row.count(2) != 0 && row.count(3) != 0 && row.count(4) != 0 &&
                         row.count(5) != 0;
      if (whole && row.at(2).value.find(std::string(kChildArgument) + " two words end") != std::string::npos) {
        childRow = row;
        return true;
      }
    }
    return false;
  });
  child.sendSignal(SIGKILL);
  child.wait(60s);
  ASSERT_TRUE(listed);
  EXPECT_EQ(childRow.at(1).value, "sysinfo_windows_tests.exe");
  EXPECT_GT(integerOf(childRow.at(3)), 0);
  EXPECT_NE(std::string("RST").find(static_cast<char>(integerOf(childRow.at(4)))), std::string::npos);
  // Started after this side's clock read it minus Wine's start-up, and not in the future.
  const long long startMs = std::stoll(childRow.at(5).value);
  EXPECT_LE(startMs, startedMs + 120000);
  EXPECT_GE(startMs, startedMs - 1000);

  const ExitStatus status = agent.interrupt();
  EXPECT_TRUE(status.exited && status.code == 0) << agent.output();
  EXPECT_EQ(countOf(agent.output(), "\nhandleSigno(): nSigno == 2 \n"), 1) << agent.output();
}

// The prefix poses as each Windows version in turn; each run of the agent
// reads the version it was started under. The prefix is left at its default.
TEST_F(WindowsAgentE2e, TheSystemGroupNamesTheWindowsVersionThePrefixPosesAs) {
  struct Case {
    const char* wineVersion;
    const char* versionPrefix;
    const char* description;
    const char* shortName;
  };
  const Case cases[] = {
      {"win7", "6.1.", "Microsoft Windows 7", "7"},
      {"win10", "10.0.", "Microsoft Windows 10", "10"},
      {"win2008r2", "6.1.", "Microsoft Windows Server 2008 R2", "Server 2008 R2"},
  };
  const std::string group = "1.3.6.1.4.1.60000.3.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wineVersion);
    WindowsAgent agent;
    const RunResult set = runWine({"winecfg", "-v", c.wineVersion}, agent.dir());
    ASSERT_TRUE(set.status.exited && set.status.code == 0) << set.output;
    ASSERT_TRUE(agent.start()) << agent.output();
    const SnmpTools tools(agent.port());
    const Answer answer = ask(tools, "snmpget", community("2c", kCommunity),
                              {group + "2", group + "3", group + "4", group + "5", group + "6", group + "7"});
    ASSERT_TRUE(answer.ok()) << answer.run.output;
    auto values = valuesOf(answer);
    EXPECT_EQ(values[group + "2"], "x64");
    EXPECT_EQ(values[group + "3"], "Windows");
    EXPECT_EQ(values[group + "4"].rfind(c.versionPrefix, 0), 0u) << values[group + "4"];
    EXPECT_EQ(values[group + "5"], c.description);
    EXPECT_EQ(values[group + "6"], "Microsoft");
    EXPECT_EQ(values[group + "7"], c.shortName);
    const ExitStatus status = agent.interrupt();
    EXPECT_TRUE(status.exited && status.code == 0) << agent.output();
  }
  const TempDir anywhere;
  EXPECT_EQ(runWine({"winecfg", "-v", "win7"}, anywhere.path()).status.code, 0);
}

TEST_F(WindowsAgentE2e, TheServiceIsRegisteredRunByTheManagerAndRemovedAndDashSNeedsTheManager) {
  WindowsAgent agent;
  const RunResult console = agent.run("-s");
  EXPECT_TRUE(console.status.exited && console.status.code == 1) << console.output;
  EXPECT_NE(console.output.find("StartServiceCtrlDispatcher() failed.\nMay not be started by Service Manager.\n"),
            std::string::npos)
      << console.output;

  const RunResult registered = agent.run("-r");
  ASSERT_EQ(registered.status.code, 0) << registered.output;
  EXPECT_NE(registered.output.find("\nSuccessfully registered system service zph_snmp_agent.\n"), std::string::npos)
      << registered.output;
  const std::string key = "HKLM\\System\\CurrentControlSet\\Services\\zph_snmp_agent";
  const RunResult entry = runWine({"reg", "query", key}, agent.dir());
  EXPECT_NE(entry.output.find("The SNMP agent of ZPH."), std::string::npos) << entry.output;
  EXPECT_NE(entry.output.find("\"" + windowsPath(agent.dir()) + "\\/hostprobe.exe\" -s"), std::string::npos)
      << entry.output;

  // Started by the manager, the agent answers on the port of the configuration
  // beside it.
  const SnmpTools tools(agent.port());
  const bool answered = startServiceUntilItAnswers(agent);
  EXPECT_TRUE(answered) << agent.log();

  const RunResult removed = removeService(agent);
  EXPECT_EQ(removed.status.code, 0) << removed.output;
  EXPECT_NE(removed.output.find("\nSuccessfully unregistered system service zph_snmp_agent.\n"), std::string::npos)
      << removed.output;
  EXPECT_FALSE(agent.answers(tools)) << "the service was stopped before it was removed";
  EXPECT_EQ(countOf(readFile(agent.dir() + "/hostprobe.log"), "===================== stop ====================="),
            answered ? 1 : 0);
  // The manager drops a deleted service's entry once no handle to it is open.
  EXPECT_TRUE(pollEvery(200ms, kWineTimeout, [&] { return runWine({"reg", "query", key}, agent.dir()).status.code != 0; }));
}

// A folder name the ANSI code page cannot hold: the console run and the
// service both find the configuration beside the program. A setting written
// to the service is saved at once in "config" beside the program (the service
// works there, not in the manager's start folder), so it outlives a hard kill
// of the service and is read again at its next start.
TEST_F(WindowsAgentE2e, FromAFolderOutsideTheAnsiCodePageTheServiceKeepsItsDataBesideTheProgram) {
  WindowsAgent agent("hp-\u03a9");
  makeDirs(agent.dir() + "/config");
  ASSERT_TRUE(agent.start()) << agent.output();
  EXPECT_EQ(agent.interrupt().code, 0) << agent.output();

  const RunResult registered = agent.run("-r");
  ASSERT_EQ(registered.status.code, 0) << registered.output;
  const SnmpTools tools(agent.port());
  ASSERT_TRUE(startServiceUntilItAnswers(agent)) << agent.log();
  const std::string location = "1.3.6.1.2.1.1.6.0";
  const std::vector<std::string> admin = usmAuthPriv("admin", agent.config().adminAuth, agent.config().adminPriv);
  const RunResult set = tools.run("snmpset", admin, {location, "s", "room-42"});
  EXPECT_EQ(set.status.code, 0) << set.output;
  EXPECT_NE(savedData(agent).find("room-42"), std::string::npos) << savedData(agent);

  // The service's process, as the manager started it from the registered
  // command line, ended without notice.
  const std::vector<pid_t> service = processesRunning({windowsPath(agent.dir()) + "\\/hostprobe.exe", "-s"});
  ASSERT_EQ(service.size(), 1u);
  ASSERT_EQ(kill(service.front(), SIGKILL), 0);
  ASSERT_TRUE(pollEvery(200ms, kWineTimeout, [&] { return !isUdpPortBound(agent.port()); }));

  ASSERT_TRUE(startServiceUntilItAnswers(agent)) << agent.log();
  const Answer again = ask(tools, "snmpget", community("2c", kCommunity), {location});
  ASSERT_TRUE(again.ok()) << again.run.output;
  EXPECT_EQ(valuesOf(again)[location], "room-42");
  // Only the console run stopped in order.
  EXPECT_EQ(countOf(agent.log(), "===================== stop ====================="), 1) << agent.log();

  ASSERT_EQ(runWine({"sc", "stop", kService}, agent.dir()).status.code, 0);
  EXPECT_TRUE(waitUntilServiceStopped(agent));
  const RunResult removed = removeService(agent);
  EXPECT_EQ(removed.status.code, 0) << removed.output;
}

// A start that fails (its port taken) ends stopped with the service's own
// error, not with success.
TEST_F(WindowsAgentE2e, AServiceWhoseStartUpFailsEndsStoppedWithItsErrorCode) {
  WindowsAgent agent;
  const HeldUdpPort held;
  agent.usePort(held.port());
  const RunResult registered = agent.run("-r");
  ASSERT_EQ(registered.status.code, 0) << registered.output;

  std::string query;
  const bool failed = pollEvery(1s, kWineTimeout, [&] {
    runWine({"sc", "start", kService}, agent.dir());
    query = serviceQuery(agent);
    return query.find("STOPPED") != std::string::npos && queryField(query, "WIN32_EXIT_CODE") == "1066";
  });
  EXPECT_TRUE(failed) << query;
  EXPECT_EQ(queryField(query, "SERVICE_EXIT_CODE"), "1") << query;
  EXPECT_NE(agent.log().find("===================== stop ====================="), std::string::npos);
  const RunResult removed = removeService(agent);
  EXPECT_EQ(removed.status.code, 0) << removed.output;
}

}  // namespace
}  // namespace e2e
