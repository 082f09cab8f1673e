// An IPv4 UDP endpoint: the sender of a request and the target of its response.
#pragma once

#include <cstdint>
#include <string>

namespace Snmp_pp {

struct UdpAddress {
  std::uint32_t ipv4 = 0;  // host byte order: 127.0.0.1 is 0x7F000001
  std::uint16_t port = 0;

  static UdpAddress loopback(std::uint16_t port) { return UdpAddress{0x7F000001u, port}; }
  // "a.b.c.d/port"
  std::string to_string() const;

  friend bool operator==(const UdpAddress& a, const UdpAddress& b) {
    return a.ipv4 == b.ipv4 && a.port == b.port;
  }
};

}  // namespace Snmp_pp
