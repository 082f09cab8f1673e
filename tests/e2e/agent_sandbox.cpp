/*
 * Runs the built agent binary in a throwaway folder for end-to-end tests. AgentSandbox copies the
 * executable into <dir>/bin and creates <dir>/common/sysconfig. It writes configuration files into
 * either folder and starts the child with stdout and stderr redirected to files in the folder. It
 * then polls until the child holds a UDP port or prints a given text. AgentConfig::toXml renders a
 * configuration whose attribute values are escaped by xmlAttribute. holdsUdpPort and countOf
 * support those waits and checks.
 */
#include "agent_sandbox.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <set>

namespace e2e {

namespace {

// Whether the process itself holds a socket bound to the port: a client of another
// test may hold the same port for a moment.
bool holdsUdpPort(pid_t pid, int port) {
  // Takes the inodes of UDP sockets on the port from the process's own net/udp table, and stops
  // early when there are none.
  const std::set<std::string> inodes = test_support::udpSocketInodes("/proc/" + std::to_string(pid) + "/net/udp", port);
  if (inodes.empty()) return false;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fdDir.c_str());
  if (dir == nullptr) return false;
  bool held = false;
  // Each fd entry that is a socket links to "socket:[inode]". For example, "socket:[12345]" has
  // size 14, so substr(8, 5) strips the 8-character prefix and the closing bracket and yields
  // "12345".
  while (dirent* entry = readdir(dir)) {
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so the returned length bounds the string. Entries such
    // as "." and "..", which are not links, fail and are skipped.
    const ssize_t length = readlink((fdDir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string link(target, static_cast<std::size_t>(length));
    if (link.rfind("socket:[", 0) == 0 && inodes.count(link.substr(8, link.size() - 9)) != 0) held = true;
  }
  closedir(dir);
  return held;
}

}  // namespace

// Each character is escaped on its own, so an existing "&amp;" becomes "&amp;amp;". Single quotes
// are left alone because every value is written inside double quotes.
std::string xmlAttribute(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string AgentConfig::toXml() const {
  static const char* const filterNames[6] = {"error_filter", "warning_filter", "event_filter",
                                             "info_filter",  "debug_filter",   "user_filter"};
  std::string xml = "<root>\n  <general port=\"" + std::to_string(port) + "\"/>\n";
  xml += "  <log file=\"" + xmlAttribute(logFile) + "\"";
  // filters[i] is written under filterNames[i], so the order of the filters array must be error,
  // warning, event, info, debug, user.
  for (int i = 0; i < 6; ++i) {
    xml += std::string(" ") + filterNames[i] + "=\"" + std::to_string(filters[i]) + "\"";
  }
  xml += "/>\n  <snmp_v1_v2 community_name=\"" + xmlAttribute(community) + "\"/>\n";
  xml += "  <snmp_v3 admin_auth_passwd=\"" + xmlAttribute(adminAuth) + "\" admin_priv_passwd=\"" +
         xmlAttribute(adminPriv) + "\"/>\n  <proc_white_list>\n";
  for (const std::string& name : whiteList) {
    xml += "    <row name=\"" + xmlAttribute(name) + "\"/>\n";
  }
  xml += "  </proc_white_list>\n</root>\n";
  return xml;
}

// An empty installedName keeps the built file's name. binDir_ is built from dir_, which requires
// dir_ to be declared before binDir_, since members initialise in declaration order.
AgentSandbox::AgentSandbox(const std::string& binaryName, const std::string& installedName)
    : binDir_(dir_.path() + "/bin"),
      binary_(binDir_ + "/" + (installedName.empty() ? binaryName : installedName)) {
  makeDirs(binDir_);
  makeDirs(fallbackDir());
  // A copy, not a link: the agent finds its folder through the resolved path.
  copyExecutable(std::string(HOSTPROBE_BINARY_DIR) + "/src/agent_host/" + binaryName, binary_);
}

std::string AgentSandbox::fallbackDir() const { return dir_.path() + "/common/sysconfig"; }

void AgentSandbox::writeConfig(const std::string& xml) const {
  writeFile(binDir_ + "/snmp_agent_cfg.xml", xml);
}

void AgentSandbox::writeFallbackConfig(const std::string& xml) const {
  writeFile(fallbackDir() + "/snmp_agent_cfg.xml", xml);
}

bool AgentSandbox::startWith(const std::vector<std::string>& launcher, const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnv) {
  // The child's argv is the launcher words, then the copied binary, then args; for example,
  // launcher {"L"} and args {"-s"} give L <binary> -s.
  std::vector<std::string> argv(launcher);
  argv.push_back(binary_);
  argv.insert(argv.end(), args.begin(), args.end());
  return child_.start(argv, dir_.path(), dir_.path() + "/stdout.txt", dir_.path() + "/stderr.txt",
                      extraEnv);
}

bool AgentSandbox::waitUntilListening(int port, std::chrono::milliseconds timeout) {
  // The wait ends early when the child exits. The final running() check makes an exited child
  // count as not listening.
  return waitFor([&] { return holdsUdpPort(child_.pid(), port) || !child_.running(); }, timeout) &&
         child_.running();
}

bool AgentSandbox::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  // Output is read once more after the wait, so a child that exited or timed out without printing
  // the text yields false.
  return waitFor([&] { return output().find(text) != std::string::npos || !child_.running(); },
                 timeout) &&
         output().find(text) != std::string::npos;
}

std::string AgentSandbox::output() const { return readFile(dir_.path() + "/stdout.txt"); }

std::string AgentSandbox::log(const std::string& relativePath) const {
  // The path is appended to binDir_ directly, so relativePath must begin with "/", as in
  // "/hostprobe.log".
  return readFile(binDir_ + relativePath);
}

int countOf(const std::string& haystack, const std::string& text) {
  int count = 0;
  // The search resumes after each match, so matches do not overlap: "abab" occurs once in
  // "ababab".
  for (std::size_t at = haystack.find(text); at != std::string::npos;
       at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

}  // namespace e2e
