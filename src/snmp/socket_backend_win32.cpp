// Winsock 2 backend of the datagram calls. Every open socket holds its own
// reference on Winsock (WSAStartup/WSACleanup are counted), so a socket works
// whether or not the program started the socket layer around it.
#include <winsock2.h>
#include <mswsock.h>
#include <ws2tcpip.h>

#include "snmp/socket_backend.h"
#include "snmp/udp_socket.h"

namespace Snmp_pp {
namespace socket_backend {

namespace {

SOCKET socket_of(Handle handle) { return static_cast<SOCKET>(handle); }

bool start_winsock() {
  WSADATA data;
  return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

int bind_status(int error) {
  switch (error) {
    case WSAEADDRINUSE:
      return UDP_ERR_ADDRESS_IN_USE;
    case WSAEACCES:
      return UDP_ERR_PERMISSION;
    default:
      return UDP_ERR_BIND;
  }
}

// The Windows form of "never SO_REUSEADDR": no other socket may share the
// port, whatever options it sets.
bool claim_port_exclusively(SOCKET socket) {
  BOOL on = TRUE;
  return ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

// Receiving takes a waiting datagram without blocking, as on other platforms;
// Windows has no per-call flag for that, so the socket itself is non-blocking.
bool make_non_blocking(SOCKET socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

// Without this an ICMP "port unreachable" for an earlier answer (a manager
// that gave up) fails the next receive. Where the call is unknown, receive
// treats that failure as no datagram as well.
void ignore_port_unreachable(SOCKET socket) {
  BOOL off = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(socket, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr);
}

int close_failed(SOCKET socket, int status) {
  ::closesocket(socket);
  ::WSACleanup();
  return status;
}

bool wait_writable(SOCKET socket) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(socket, &writable);
  timeval timeout{1, 0};
  return ::select(0, nullptr, &writable, nullptr, &timeout) > 0;
}

}  // namespace

void startup() { start_winsock(); }

void cleanup() { ::WSACleanup(); }

int open_bound_udp(std::uint16_t port, Handle& handle) {
  if (!start_winsock()) return UDP_ERR_SOCKET;
  const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket == INVALID_SOCKET) {
    ::WSACleanup();
    return UDP_ERR_SOCKET;
  }
  if (!claim_port_exclusively(socket) || !make_non_blocking(socket)) return close_failed(socket, UDP_ERR_SOCKET);
  ignore_port_unreachable(socket);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return close_failed(socket, bind_status(::WSAGetLastError()));
  }
  handle = static_cast<Handle>(socket);
  return UDP_OK;
}

std::uint16_t local_port(Handle handle) {
  sockaddr_in address{};
  int size = sizeof address;
  if (::getsockname(socket_of(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

int wait_readable(Handle handle, int timeout_seconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_of(handle), &readable);
  timeval timeout{timeout_seconds, 0};
  const int ready = ::select(0, &readable, nullptr, nullptr, &timeout);
  if (ready > 0) return UDP_DATAGRAM;
  if (ready == 0 || ::WSAGetLastError() == WSAEINTR) return UDP_NO_DATAGRAM;
  return UDP_ERR_RECEIVE;
}

// Winsock stamps no arrival time on a plain receive.
int receive_from(Handle handle, unsigned char* buffer, std::size_t capacity, std::size_t& length,
                 UdpAddress& from, std::chrono::system_clock::time_point& arrived) {
  arrived = std::chrono::system_clock::time_point();
  sockaddr_in sender{};
  int size = sizeof sender;
  const int limit = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
  const int received = ::recvfrom(socket_of(handle), reinterpret_cast<char*>(buffer), limit, 0,
                                  reinterpret_cast<sockaddr*>(&sender), &size);
  if (received == SOCKET_ERROR) {
    switch (::WSAGetLastError()) {
      case WSAEWOULDBLOCK:
      case WSAEINTR:
      case WSAECONNRESET:
        return UDP_NO_DATAGRAM;
      case WSAEMSGSIZE:  // cut to the buffer, as other platforms deliver it
        length = static_cast<std::size_t>(limit);
        break;
      default:
        return UDP_ERR_RECEIVE;
    }
  } else {
    length = static_cast<std::size_t>(received);
  }
  from.ipv4 = ntohl(sender.sin_addr.s_addr);
  from.port = ntohs(sender.sin_port);
  return UDP_DATAGRAM;
}

int send_to(Handle handle, const unsigned char* data, std::size_t size, const UdpAddress& to) {
  if (size > 0x7FFFFFFF) return UDP_ERR_SEND;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(to.ipv4);
  target.sin_port = htons(to.port);
  const SOCKET socket = socket_of(handle);
  for (;;) {
    const int sent = ::sendto(socket, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                              reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (sent == static_cast<int>(size)) return UDP_OK;
    const int error = sent == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    // The socket is non-blocking: a full send buffer waits until it drains.
    if (error == WSAEINTR || (error == WSAEWOULDBLOCK && wait_writable(socket))) continue;
    return UDP_ERR_SEND;
  }
}

void close(Handle handle) {
  ::closesocket(socket_of(handle));
  ::WSACleanup();
}

}  // namespace socket_backend
}  // namespace Snmp_pp
