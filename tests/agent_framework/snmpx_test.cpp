#include "agent_framework/snmpx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace Agentpp {
namespace {

using Snmp_pp::UdpAddress;

TEST(Snmpx, BindsAndExchangesDatagrams) {
  int status = -1;
  Snmpx agent(status, 0);
  ASSERT_EQ(status, 0);
  ASSERT_NE(agent.get_port(), 0);
  int peer_status = -1;
  Snmpx peer(peer_status, 0);
  ASSERT_EQ(peer_status, 0);

  const std::vector<unsigned char> request = {0x30, 0x03, 0x02, 0x01, 0x01};
  ASSERT_EQ(peer.send(request, UdpAddress::loopback(agent.get_port())), Snmp_pp::UDP_OK);
  std::vector<unsigned char> received;
  UdpAddress from;
  ASSERT_EQ(agent.receive(2, received, from), Snmp_pp::UDP_DATAGRAM);
  EXPECT_EQ(received, request);
  EXPECT_EQ(from, UdpAddress::loopback(peer.get_port()));

  ASSERT_EQ(agent.send(received, from), Snmp_pp::UDP_OK);
  std::vector<unsigned char> echoed;
  ASSERT_EQ(peer.receive(2, echoed, from), Snmp_pp::UDP_DATAGRAM);
  EXPECT_EQ(echoed, request);
}

TEST(Snmpx, PortHeldByAnotherProgramGivesNegativeStatus) {
  int holder_status = -1;
  Snmpx holder(holder_status, 0);
  ASSERT_EQ(holder_status, 0);

  int status = 0;
  std::unique_ptr<Snmpx> second(new Snmpx(status, holder.get_port()));
  EXPECT_LT(status, 0);
  EXPECT_FALSE(second->is_open());
  std::vector<unsigned char> datagram;
  UdpAddress from;
  EXPECT_LT(second->receive(0, datagram, from), 0);
  second.reset();  // deleting a transport whose bind failed is safe
}

TEST(Snmpx, DeletingReleasesThePort) {
  int status = -1;
  std::unique_ptr<Snmpx> first(new Snmpx(status, 0));
  ASSERT_EQ(status, 0);
  const u_short port = first->get_port();
  first.reset();
  Snmpx second(status, port);
  EXPECT_EQ(status, 0);
}

TEST(Snmpx, ReceiveZeroOnlyLooks) {
  int status = -1;
  Snmpx agent(status, 0);
  ASSERT_EQ(status, 0);
  std::vector<unsigned char> datagram;
  UdpAddress from;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(agent.receive(0, datagram, from), Snmp_pp::UDP_NO_DATAGRAM);
  // Waits are whole seconds: a call that waited at all would take one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace Agentpp
