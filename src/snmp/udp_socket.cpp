#include "snmp/udp_socket.h"

#include <cstdio>

namespace Snmp_pp {

std::string UdpAddress::to_string() const {
  char text[24];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u/%u", (ipv4 >> 24) & 0xFFu, (ipv4 >> 16) & 0xFFu,
                (ipv4 >> 8) & 0xFFu, ipv4 & 0xFFu, static_cast<unsigned>(port));
  return text;
}

UdpSocket::~UdpSocket() { close(); }

int UdpSocket::bind_any(std::uint16_t port) {
  close();
  return socket_backend::open_bound_udp(port, handle_);
}

std::uint16_t UdpSocket::local_port() const {
  return is_open() ? socket_backend::local_port(handle_) : 0;
}

int UdpSocket::receive(int timeout_seconds, unsigned char* buffer, std::size_t capacity,
                       std::size_t& length, UdpAddress& from, std::chrono::system_clock::time_point* arrived) {
  if (!is_open()) return UDP_ERR_NOT_OPEN;
  std::chrono::system_clock::time_point stamp;
  // Under load a datagram is usually waiting already: take it without the
  // extra system call of a wait. A look without waiting is that one call.
  int taken = socket_backend::receive_from(handle_, buffer, capacity, length, from, stamp);
  if (taken == UDP_NO_DATAGRAM && timeout_seconds > 0) {
    taken = socket_backend::wait_readable(handle_, timeout_seconds);
    if (taken == UDP_DATAGRAM) taken = socket_backend::receive_from(handle_, buffer, capacity, length, from, stamp);
  }
  if (arrived != nullptr) *arrived = stamp;
  return taken;
}

int UdpSocket::send(const unsigned char* data, std::size_t size, const UdpAddress& to) {
  if (!is_open()) return UDP_ERR_NOT_OPEN;
  return socket_backend::send_to(handle_, data, size, to);
}

void UdpSocket::close() {
  if (!is_open()) return;
  socket_backend::close(handle_);
  handle_ = socket_backend::kInvalidHandle;
}

}  // namespace Snmp_pp
