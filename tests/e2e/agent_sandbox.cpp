#include "agent_sandbox.h"

namespace e2e {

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
  std::vector<std::string> argv(launcher);
  argv.push_back(binary_);
  argv.insert(argv.end(), args.begin(), args.end());
  return child_.start(argv, dir_.path(), dir_.path() + "/stdout.txt", dir_.path() + "/stderr.txt",
                      extraEnv);
}

bool AgentSandbox::waitUntilListening(int port, std::chrono::milliseconds timeout) {
  return waitFor([&] { return isUdpPortBound(port) || !child_.running(); }, timeout) &&
         child_.running();
}

bool AgentSandbox::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  return waitFor([&] { return output().find(text) != std::string::npos || !child_.running(); },
                 timeout) &&
         output().find(text) != std::string::npos;
}

std::string AgentSandbox::output() const { return readFile(dir_.path() + "/stdout.txt"); }

std::string AgentSandbox::log(const std::string& relativePath) const {
  return readFile(binDir_ + relativePath);
}

int countOf(const std::string& haystack, const std::string& text) {
  int count = 0;
  for (std::size_t at = haystack.find(text); at != std::string::npos;
       at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

}  // namespace e2e
