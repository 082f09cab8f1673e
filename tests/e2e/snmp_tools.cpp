#include "snmp_tools.h"

#include <chrono>

namespace e2e {

RunResult SnmpTools::run(const std::string& tool, const std::vector<std::string>& options,
                         const std::vector<std::string>& operands, int timeoutSeconds) const {
  std::vector<std::string> argv(launcher_);
  argv.insert(argv.end(), {"/usr/bin/" + tool, "-On", "-M", "/dev/null", "-m", "", "-t",
                           std::to_string(timeoutSeconds), "-r", "0"});
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("udp:127.0.0.1:" + std::to_string(port_));
  argv.insert(argv.end(), operands.begin(), operands.end());
  // Net-SNMP reads and writes its own files under these; keep them in the sandbox.
  const std::vector<std::string> env{"SNMPCONFPATH=" + home_.path(),
                                     "SNMP_PERSISTENT_DIR=" + home_.path(),
                                     "HOME=" + home_.path(), "MIBS="};
  return runProgram(argv, home_.path(), std::chrono::seconds(timeoutSeconds * 4 + 30), env);
}

std::vector<std::string> community(const std::string& version, const std::string& name) {
  return {"-v" + version, "-c", name};
}

std::vector<std::string> usmNoAuth(const std::string& user) {
  return {"-v3", "-l", "noAuthNoPriv", "-u", user};
}

std::vector<std::string> usmAuthNoPriv(const std::string& user, const std::string& auth) {
  return {"-v3", "-l", "authNoPriv", "-u", user, "-a", "SHA", "-A", auth};
}

std::vector<std::string> usmAuthPriv(const std::string& user, const std::string& auth,
                                     const std::string& priv) {
  return {"-v3", "-l", "authPriv", "-u", user, "-a", "SHA", "-A", auth, "-x", "DES", "-X", priv};
}

std::string hexKey(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text = "0x";
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

// Run by Debian's own interpreter (where the package installs pysnmp),
// isolated from the user's Python settings.
RunResult pysnmp(int port, const std::string& credentials, const std::string& operation,
                 const std::vector<std::string>& operands) {
  const std::string script = std::string(HOSTPROBE_SOURCE_DIR) + "/tests/e2e/pysnmp_client.py";
  std::vector<std::string> argv{"/usr/bin/python3", "-I", script, std::to_string(port), credentials,
                                operation};
  argv.insert(argv.end(), operands.begin(), operands.end());
  TempDir workDir;
  return runProgram(argv, workDir.path(), std::chrono::seconds(60));
}

}  // namespace e2e
