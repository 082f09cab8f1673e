// The agent's UDP transport: one socket on all local IPv4 addresses at the
// agent's port. The loop thread receives; worker threads send responses.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "snmp/smi.h"
#include "snmp/udp_address.h"
#include "snmp/udp_socket.h"

namespace Agentpp {

class Snmpx {
 public:
  // status: 0 when bound, a negative Snmp_pp::UdpStatus otherwise (port in use,
  // no permission). The object may be deleted either way.
  Snmpx(int& status, u_short port);
  Snmpx(const Snmpx&) = delete;
  Snmpx& operator=(const Snmpx&) = delete;

  bool is_open() const { return socket_.is_open(); }
  u_short get_port() const { return socket_.local_port(); }

  // Waits up to timeout_seconds (0: only looks) for one datagram. Returns
  // Snmp_pp::UDP_DATAGRAM with the datagram and its sender, UDP_NO_DATAGRAM
  // when none came (a signal ending the wait included), or a negative status.
  // arrived, when given, is set as UdpSocket::receive tells. One thread at a
  // time receives.
  int receive(int timeout_seconds, std::vector<unsigned char>& datagram, Snmp_pp::UdpAddress& from,
              std::chrono::system_clock::time_point* arrived = nullptr);
  // Safe from several threads, also while another thread receives.
  int send(const unsigned char* data, std::size_t size, const Snmp_pp::UdpAddress& to);
  int send(const std::vector<unsigned char>& datagram, const Snmp_pp::UdpAddress& to) {
    return send(datagram.data(), datagram.size(), to);
  }

 private:
  Snmp_pp::UdpSocket socket_;
  std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace Agentpp
