#include "snmp/udp_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "snmp/snmp_socket.h"
#include "udp_socket_fixture.h"

namespace Snmp_pp {
namespace {

TEST_F(BoundSocket, SecondBindOnAHeldPortFails) {
  UdpSocket intruder;
  EXPECT_EQ(intruder.bind_any(receiver_.local_port()), UDP_ERR_ADDRESS_IN_USE);
  EXPECT_FALSE(intruder.is_open());
}

TEST_F(BoundSocket, ClosingReleasesThePort) {
  const std::uint16_t port = receiver_.local_port();
  receiver_.close();
  UdpSocket successor;
  EXPECT_EQ(successor.bind_any(port), UDP_OK);
}

TEST_F(BoundSocket, LookWithoutWaitingReturnsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(receiver_.receive(0, buffer_, sizeof buffer_, length_, from_), UDP_NO_DATAGRAM);
  // Waits are whole seconds: a call that waited at all would take one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(BoundSocket, DeliversDatagramWithItsSender) {
  const unsigned char payload[] = {0x30, 0x00, 0xFF};
  ASSERT_EQ(sender_.send(payload, sizeof payload, receiver_address()), UDP_OK);
  ASSERT_EQ(receiver_.receive(2, buffer_, sizeof buffer_, length_, from_), UDP_DATAGRAM);
  EXPECT_EQ(std::vector<unsigned char>(buffer_, buffer_ + length_),
            std::vector<unsigned char>(payload, payload + sizeof payload));
  EXPECT_EQ(from_, UdpAddress::loopback(sender_.local_port()));
  EXPECT_EQ(from_.to_string(), "127.0.0.1/" + std::to_string(sender_.local_port()));
}

// Linux stamps the arrival, which lies between the send and the receive;
// Winsock stamps none, which reads as the clock's epoch.
TEST_F(BoundSocket, TellsWhenTheDatagramArrived) {
  const unsigned char payload[] = {0x30, 0x00};
  const auto before = std::chrono::system_clock::now();
  ASSERT_EQ(sender_.send(payload, sizeof payload, receiver_address()), UDP_OK);
  std::chrono::system_clock::time_point arrived;
  ASSERT_EQ(receiver_.receive(2, buffer_, sizeof buffer_, length_, from_, &arrived), UDP_DATAGRAM);
  const auto after = std::chrono::system_clock::now();
  const bool stamped = arrived.time_since_epoch().count() != 0;
#ifndef _WIN32
  EXPECT_TRUE(stamped);
#endif
  if (stamped) {
    EXPECT_LE(before, arrived);
    EXPECT_LE(arrived, after);
  }
}

TEST_F(BoundSocket, CarriesTheLargestIpv4Payload) {
  std::vector<unsigned char> payload(65507, 0xA5);
  ASSERT_EQ(sender_.send(payload.data(), payload.size(), receiver_address()), UDP_OK);
  ASSERT_EQ(receiver_.receive(2, buffer_, sizeof buffer_, length_, from_), UDP_DATAGRAM);
  EXPECT_EQ(length_, payload.size());
}

TEST_F(BoundSocket, SendsFromSeveralThreadsWhileAnotherReceives) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::set<std::string> seen;
  std::thread reader([&] {
    unsigned char buffer[64];
    std::size_t length = 0;
    UdpAddress from;
    while (seen.size() < kThreads * kEach &&
           receiver_.receive(2, buffer, sizeof buffer, length, from) == UDP_DATAGRAM) {
      seen.insert(std::string(reinterpret_cast<char*>(buffer), length));
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string text = std::to_string(t) + "/" + std::to_string(i);
        sender_.send(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     receiver_address());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  reader.join();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(UdpSocket, UnboundSocketRefusesIo) {
  UdpSocket socket;
  unsigned char buffer[4];
  std::size_t length = 0;
  UdpAddress from;
  EXPECT_EQ(socket.receive(0, buffer, sizeof buffer, length, from), UDP_ERR_NOT_OPEN);
  EXPECT_EQ(socket.send(buffer, sizeof buffer, UdpAddress::loopback(9)), UDP_ERR_NOT_OPEN);
}

TEST(SnmpSocketLayer, CleanupWithoutStartupKeepsTheCountAtZero) {
  const int before = Snmp::socket_users();
  Snmp::socket_startup();
  EXPECT_EQ(Snmp::socket_users(), before + 1);
  Snmp::socket_cleanup();
  Snmp::socket_cleanup();
  Snmp::socket_cleanup();
  EXPECT_EQ(Snmp::socket_users(), 0);
}

}  // namespace
}  // namespace Snmp_pp
