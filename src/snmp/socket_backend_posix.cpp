#ifndef _WIN32

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "snmp/socket_backend.h"
#include "snmp/udp_socket.h"

namespace Snmp_pp {
namespace socket_backend {

namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

using Stamp = std::chrono::system_clock::time_point;

// The kernel's arrival time from a received message's control data.
Stamp arrival_of(msghdr& message) {
  for (cmsghdr* data = CMSG_FIRSTHDR(&message); data != nullptr; data = CMSG_NXTHDR(&message, data)) {
    if (data->cmsg_level != SOL_SOCKET || data->cmsg_type != SCM_TIMESTAMPNS ||
        data->cmsg_len < CMSG_LEN(sizeof(timespec))) {
      continue;
    }
    timespec stamp{};
    std::memcpy(&stamp, CMSG_DATA(data), sizeof stamp);
    return Stamp(std::chrono::duration_cast<Stamp::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                            std::chrono::nanoseconds(stamp.tv_nsec)));
  }
  return Stamp();
}

int bind_status(int error) {
  switch (error) {
    case EADDRINUSE:
      return UDP_ERR_ADDRESS_IN_USE;
    case EACCES:
    case EPERM:
      return UDP_ERR_PERMISSION;
    default:
      return UDP_ERR_BIND;
  }
}

}  // namespace

void startup() {}

void cleanup() {}

int open_bound_udp(std::uint16_t port, Handle& handle) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return UDP_ERR_SOCKET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int status = bind_status(errno);
    ::close(fd);
    return status;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  handle = fd;
  return UDP_OK;
}

std::uint16_t local_port(Handle handle) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd_of(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

int wait_readable(Handle handle, int timeout_seconds) {
  pollfd watch{};
  watch.fd = fd_of(handle);
  watch.events = POLLIN;
  const int ready = ::poll(&watch, 1, timeout_seconds * 1000);
  if (ready > 0) return UDP_DATAGRAM;
  if (ready == 0 || errno == EINTR) return UDP_NO_DATAGRAM;
  return UDP_ERR_RECEIVE;
}

int receive_from(Handle handle, unsigned char* buffer, std::size_t capacity, std::size_t& length,
                 UdpAddress& from, std::chrono::system_clock::time_point& arrived) {
  sockaddr_in sender{};
  iovec data{buffer, capacity};
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_name = &sender;
  message.msg_namelen = sizeof sender;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t received = ::recvmsg(fd_of(handle), &message, MSG_DONTWAIT);
  if (received < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return UDP_NO_DATAGRAM;
    return UDP_ERR_RECEIVE;
  }
  length = static_cast<std::size_t>(received);
  from.ipv4 = ntohl(sender.sin_addr.s_addr);
  from.port = ntohs(sender.sin_port);
  arrived = arrival_of(message);
  return UDP_DATAGRAM;
}

int send_to(Handle handle, const unsigned char* data, std::size_t size, const UdpAddress& to) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(to.ipv4);
  target.sin_port = htons(to.port);
  ssize_t sent;
  do {
    sent = ::sendto(fd_of(handle), data, size, MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&target), sizeof target);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(size) ? UDP_OK : UDP_ERR_SEND;
}

void close(Handle handle) { ::close(fd_of(handle)); }

}  // namespace socket_backend
}  // namespace Snmp_pp

#endif  // _WIN32
