// Shared pieces of the agent host tests: a temporary agent folder with its
// configuration, free ports and reading files back.
#pragma once

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace agent_test {

// A fresh folder standing in for the executable's directory, removed at the end.
class AgentDir {
 public:
  AgentDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hostprobe-unit-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~AgentDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  AgentDir(const AgentDir&) = delete;
  AgentDir& operator=(const AgentDir&) = delete;

  const std::string& path() const { return path_; }
  // As getModuleDir gives it: with its trailing separator.
  std::string moduleDir() const { return path_ + "/"; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A complete configuration; the credentials are test values.
inline std::string configXml(int nPort, int nUserFilter, const std::string& strCommunity = "unit-community",
                             const std::string& strAuth = "unit-auth-pass",
                             const std::string& strPriv = "unit-priv-pass") {
  return "<root><general port=\"" + std::to_string(nPort) +
         "\"/><log file=\"/hostprobe.log\" error_filter=\"15\" warning_filter=\"4\" "
         "event_filter=\"0\" info_filter=\"0\" debug_filter=\"0\" user_filter=\"" +
         std::to_string(nUserFilter) + "\"/><snmp_v1_v2 community_name=\"" + strCommunity +
         "\"/><snmp_v3 admin_auth_passwd=\"" + strAuth + "\" admin_priv_passwd=\"" + strPriv +
         "\"/><proc_white_list/></root>";
}

// A UDP socket bound to a free port on all IPv4 addresses, held until it goes.
class HeldUdpPort {
 public:
  HeldUdpPort() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~HeldUdpPort() {
    if (fd_ >= 0) close(fd_);
  }
  HeldUdpPort(const HeldUdpPort&) = delete;
  HeldUdpPort& operator=(const HeldUdpPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_;
  int port_ = -1;
};

// A port that was free a moment ago.
inline int freeUdpPort() {
  HeldUdpPort held;
  return held.port();
}

// Whether a socket holds the UDP port, from the kernel's table (never binds it).
inline bool isUdpPortBound(int port) {
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
  }
  return false;
}

inline int countOf(const std::string& haystack, const std::string& text) {
  int count = 0;
  for (std::size_t at = haystack.find(text); at != std::string::npos;
       at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

}  // namespace agent_test
