#include "agent_framework/snmpx.h"

namespace Agentpp {

Snmpx::Snmpx(int& status, u_short port) {
  status = socket_.bind_any(port);
  if (status == Snmp_pp::UDP_OK) buffer_.reset(new unsigned char[Snmp_pp::kUdpReceiveBufferSize]);
}

int Snmpx::receive(int timeout_seconds, std::vector<unsigned char>& datagram, Snmp_pp::UdpAddress& from,
                   std::chrono::system_clock::time_point* arrived) {
  if (!buffer_) return Snmp_pp::UDP_ERR_NOT_OPEN;
  std::size_t length = 0;
  const int result =
      socket_.receive(timeout_seconds, buffer_.get(), Snmp_pp::kUdpReceiveBufferSize, length, from, arrived);
  if (result == Snmp_pp::UDP_DATAGRAM) datagram.assign(buffer_.get(), buffer_.get() + length);
  return result;
}

int Snmpx::send(const unsigned char* data, std::size_t size, const Snmp_pp::UdpAddress& to) {
  return socket_.send(data, size, to);
}

}  // namespace Agentpp
