// What tests of the agent borrow from the machine they run on: a temporary
// folder, files in it and UDP ports. Shared by the agent host tests and the
// end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "snmp/udp_socket.h"

namespace test_support {

// A fresh folder "<prefix>-<random>" under the system's temporary folder
// (TMPDIR or TEMP), removed with everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
      const std::filesystem::path candidate = base / (prefix + "-" + suffix);
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file written in text mode (the log), read back the same way, so Windows'
// CR LF line ends come back as '\n'.
inline std::string readTextFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A UDP socket bound to a free port on every IPv4 address, held until it
// goes, as another program holding the port would.
class HeldUdpPort {
 public:
  HeldUdpPort() {
    if (socket_.bind_any(0) == Snmp_pp::UDP_OK) port_ = socket_.local_port();
  }

  int port() const { return port_; }

 private:
  Snmp_pp::UdpSocket socket_;
  int port_ = -1;
};

// A UDP port nobody listens on right now.
inline int freeUdpPort() {
  HeldUdpPort held;
  return held.port();
}

// Socket inodes of the UDP sockets bound to this port on any IPv4 address, as
// a Linux kernel table of them ("/proc/net/udp", or a process's own
// "/proc/<pid>/net/udp" for its network namespace) lists them.
inline std::set<std::string> udpSocketInodes(const std::string& tablePath, int port) {
  std::ifstream table(tablePath);
  std::string line;
  std::getline(table, line);  // header
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::set<std::string> inodes;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0) inodes.insert(inode);
  }
  return inodes;
}

// Whether some socket is bound to this UDP port on any IPv4 address; read from
// the Linux kernel's table, so the check never takes the port itself.
inline bool isUdpPortBound(int port) { return !udpSocketInodes("/proc/net/udp", port).empty(); }

}  // namespace test_support
