// A copy of an agent executable in a temporary folder of its own, with its
// configuration beside it, run as a child process from that folder.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {

// The settings of one snmp_agent_cfg.xml. The credentials are test values.
struct AgentConfig {
  int port = 0;
  std::string logFile = "/hostprobe.log";
  // error, warning, event, info, debug, user
  int filters[6] = {15, 4, 0, 0, 0, 5};
  std::string community = "e2e-community";
  std::string adminAuth = "e2e-auth-pass";
  std::string adminPriv = "e2e-priv-pass";
  std::vector<std::string> whiteList;

  std::string toXml() const;
};

// Escapes text for an XML attribute value.
std::string xmlAttribute(const std::string& text);

class AgentSandbox {
 public:
  // binaryName: "hostprobe" or "hostprobe_fakehost", from the build tree,
  // copied as installedName (the same name when empty).
  explicit AgentSandbox(const std::string& binaryName = "hostprobe",
                        const std::string& installedName = "");

  // Folder of the executable copy, ending without a separator.
  const std::string& binDir() const { return binDir_; }
  // The second configuration location: <bin>/../common/sysconfig.
  std::string fallbackDir() const;
  const std::string& root() const { return dir_.path(); }
  const std::string& binary() const { return binary_; }

  void writeConfig(const std::string& xml) const;
  void writeConfig(const AgentConfig& config) const { writeConfig(config.toXml()); }
  void writeFallbackConfig(const std::string& xml) const;

  // extraEnv: "NAME=value" entries set for the agent beside the inherited ones.
  bool start(const std::vector<std::string>& args = {}, const std::vector<std::string>& extraEnv = {}) {
    return startWith({}, args, extraEnv);
  }
  // Starts the agent behind launcher, e.g. {"ip", "netns", "exec", name};
  // the launcher must replace itself with the agent, which keeps its pid.
  bool startWith(const std::vector<std::string>& launcher, const std::vector<std::string>& args = {},
                 const std::vector<std::string>& extraEnv = {});
  // Until the agent holds the UDP port itself or has ended.
  // The deadlines leave room for a loaded machine; they end early on success.
  bool waitUntilListening(int port, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Until the standard output holds text or the agent has ended.
  bool waitForOutput(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));
  void sendSignal(int signo) { child_.sendSignal(signo); }
  ExitStatus wait(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return child_.wait(timeout);
  }
  ExitStatus stop(int signo = SIGTERM) {
    sendSignal(signo);
    return wait();
  }
  bool running() { return child_.running(); }
  pid_t pid() const { return child_.pid(); }

  std::string output() const;
  std::string log(const std::string& relativePath = "/hostprobe.log") const;

 private:
  TempDir dir_;
  std::string binDir_;
  std::string binary_;
  ChildProcess child_;
};

// Occurrences of text in haystack.
int countOf(const std::string& haystack, const std::string& text);

}  // namespace e2e
