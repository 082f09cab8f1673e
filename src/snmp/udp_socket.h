// A UDP socket bound to all local IPv4 addresses. One thread receives while
// any number of threads send: each send is one system call on a descriptor
// that stays open until the object is destroyed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "snmp/socket_backend.h"
#include "snmp/udp_address.h"

namespace Snmp_pp {

enum UdpStatus : int {
  UDP_OK = 0,
  UDP_ERR_SOCKET = -1,          // no socket could be made
  UDP_ERR_ADDRESS_IN_USE = -2,  // another socket holds the port
  UDP_ERR_PERMISSION = -3,      // the port needs privileges this process lacks
  UDP_ERR_BIND = -4,            // any other bind failure
  UDP_ERR_NOT_OPEN = -5,
  UDP_ERR_RECEIVE = -6,
  UDP_ERR_SEND = -7,
};

// Results of receive beside the negative UdpStatus values.
constexpr int UDP_NO_DATAGRAM = 0;
constexpr int UDP_DATAGRAM = 1;

// Large enough for any UDP payload over IPv4.
constexpr std::size_t kUdpReceiveBufferSize = 65535;

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Port 0 lets the system choose; local_port() tells which.
  int bind_any(std::uint16_t port);
  bool is_open() const { return handle_ != socket_backend::kInvalidHandle; }
  std::uint16_t local_port() const;

  // Waits up to timeout_seconds (0: only looks) for one datagram. arrived,
  // when given, is set to the time the datagram reached the socket, or to
  // the clock's epoch where the system does not tell.
  int receive(int timeout_seconds, unsigned char* buffer, std::size_t capacity,
              std::size_t& length, UdpAddress& from,
              std::chrono::system_clock::time_point* arrived = nullptr);
  int send(const unsigned char* data, std::size_t size, const UdpAddress& to);
  void close();

 private:
  socket_backend::Handle handle_ = socket_backend::kInvalidHandle;
};

}  // namespace Snmp_pp
