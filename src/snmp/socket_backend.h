// The operating system's datagram calls, one small seam so that another
// platform adds a backend source file and leaves UdpSocket as it is.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "snmp/udp_address.h"

namespace Snmp_pp {
namespace socket_backend {

using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// Process-wide start and end of the socket library (nothing on POSIX,
// WSAStartup and WSACleanup on Windows).
void startup();
void cleanup();

// Opens a UDP socket bound to every local IPv4 address at port, without
// address reuse, so a port held by another program fails, and asks for
// arrival times where the system stamps them. Returns a UdpStatus.
int open_bound_udp(std::uint16_t port, Handle& handle);
std::uint16_t local_port(Handle handle);
// 1 when a datagram waits, 0 when none came within the timeout or a signal
// broke the wait, a negative UdpStatus on failure.
int wait_readable(Handle handle, int timeout_seconds);
// Takes one waiting datagram without blocking: 1 with length, sender and
// the time it reached the socket (the clock's epoch where the system does not
// tell), 0 when none was there after all, a negative UdpStatus on failure.
int receive_from(Handle handle, unsigned char* buffer, std::size_t capacity, std::size_t& length,
                 UdpAddress& from, std::chrono::system_clock::time_point& arrived);
int send_to(Handle handle, const unsigned char* data, std::size_t size, const UdpAddress& to);
void close(Handle handle);

}  // namespace socket_backend
}  // namespace Snmp_pp
