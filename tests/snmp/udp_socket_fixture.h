// Two bound sockets on 127.0.0.1 for the datagram tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "snmp/udp_socket.h"

namespace Snmp_pp {

class BoundSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(receiver_.bind_any(0), UDP_OK);
    ASSERT_EQ(sender_.bind_any(0), UDP_OK);
  }

  UdpAddress receiver_address() const { return UdpAddress::loopback(receiver_.local_port()); }

  UdpSocket receiver_;
  UdpSocket sender_;
  unsigned char buffer_[kUdpReceiveBufferSize];
  std::size_t length_ = 0;
  UdpAddress from_;
};

}  // namespace Snmp_pp
