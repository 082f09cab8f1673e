// Decodes what Net-SNMP's command-line tools send and answers them, so the
// tools' own parsers check our encoding in turn.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "net_snmp_tools.h"
#include "snmp/message.h"
#include "snmp/udp_socket.h"

namespace Snmp_pp {
namespace {

using net_snmp_test::run_and_capture;
using net_snmp_test::tool_installed;

class NetSnmpPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tool_installed("snmpget") || !tool_installed("snmpbulkget")) {
      GTEST_SKIP() << "Net-SNMP command-line tools are not installed";
    }
    ASSERT_EQ(socket_.bind_any(0), UDP_OK);
    port_ = socket_.local_port();
  }

  // Starts tool against our socket; the tool's output is ready after answer().
  void start(const std::string& tool_and_options, const std::string& oids) {
    const std::string command = tool_and_options + " -r0 -t1 -On -m '' -M /dev/null 127.0.0.1:" +
                                std::to_string(port_) + " " + oids;
    output_ = std::async(std::launch::async, run_and_capture, command);
  }

  CommunityMessage receive_request() {
    CommunityMessage request;
    std::size_t length = 0;
    EXPECT_EQ(socket_.receive(5, buffer_, sizeof buffer_, length, sender_), UDP_DATAGRAM);
    EXPECT_EQ(sender_.ipv4, 0x7F000001u);
    EXPECT_EQ(decode_community_message(buffer_, length, request), MESSAGE_OK);
    return request;
  }

  // Sends the response and returns what the tool printed.
  std::string answer(const CommunityMessage& response) {
    std::vector<unsigned char> encoded;
    EXPECT_EQ(encode_community_message(response, encoded), BER_OK);
    EXPECT_EQ(socket_.send(encoded.data(), encoded.size(), sender_), UDP_OK);
    return output_.get();
  }

  static CommunityMessage response_to(const CommunityMessage& request) {
    CommunityMessage response;
    response.version = request.version;
    response.community = request.community;
    response.pdu.type = sNMP_PDU_RESPONSE;
    response.pdu.request_id = request.pdu.request_id;
    return response;
  }

  UdpSocket socket_;
  std::uint16_t port_ = 0;
  UdpAddress sender_;
  unsigned char buffer_[kUdpReceiveBufferSize];
  std::future<std::string> output_;
};

TEST_F(NetSnmpPeer, SnmpgetV1) {
  start("snmpget -v1 -c v1secret", "1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.3.0");
  const CommunityMessage request = receive_request();
  EXPECT_EQ(request.version, version1);
  EXPECT_EQ(request.community, OctetStr("v1secret"));
  EXPECT_EQ(request.pdu.type, sNMP_PDU_GET);
  ASSERT_EQ(request.pdu.vbs.size(), 2u);
  EXPECT_EQ(request.pdu.vbs[0].get_oid(), Oid("1.3.6.1.2.1.1.1.0"));
  EXPECT_EQ(request.pdu.vbs[1].get_oid(), Oid("1.3.6.1.2.1.1.3.0"));
  EXPECT_EQ(request.pdu.vbs[0].get_syntax(), sNMP_SYNTAX_NULL);

  CommunityMessage response = response_to(request);
  response.pdu.vbs.emplace_back(request.pdu.vbs[0].get_oid(), OctetStr("hostprobe test"));
  response.pdu.vbs.emplace_back(request.pdu.vbs[1].get_oid(), TimeTicks(4294967295u));
  const std::string printed = answer(response);
  EXPECT_NE(printed.find(".1.3.6.1.2.1.1.1.0 = STRING: \"hostprobe test\""), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("(4294967295)"), std::string::npos) << printed;
}

TEST_F(NetSnmpPeer, SnmpgetV2c) {
  start("snmpget -v2c -c Public2", "1.3.6.1.4.1.60000.1.1 1.3.6.1.2.1.1.2.0 1.3.6.1.2.1.99.0");
  const CommunityMessage request = receive_request();
  EXPECT_EQ(request.version, version2c);
  EXPECT_EQ(request.community, OctetStr("Public2"));
  EXPECT_EQ(request.pdu.type, sNMP_PDU_GET);
  ASSERT_EQ(request.pdu.vbs.size(), 3u);
  EXPECT_EQ(request.pdu.vbs[0].get_oid(), Oid("1.3.6.1.4.1.60000.1.1"));

  CommunityMessage response = response_to(request);
  response.pdu.vbs.emplace_back(request.pdu.vbs[0].get_oid(), Counter64(UINT64_MAX));
  response.pdu.vbs.emplace_back(request.pdu.vbs[1].get_oid(), Oid("1.3.6.1.4.1.60000"));
  Vb missing(request.pdu.vbs[2].get_oid());
  missing.set_exception(sNMP_SYNTAX_NOSUCHOBJECT);
  response.pdu.vbs.push_back(missing);
  const std::string printed = answer(response);
  EXPECT_NE(printed.find("Counter64: 18446744073709551615"), std::string::npos) << printed;
  EXPECT_NE(printed.find("OID: .1.3.6.1.4.1.60000"), std::string::npos) << printed;
  EXPECT_NE(printed.find("No Such Object"), std::string::npos) << printed;
}

TEST_F(NetSnmpPeer, SnmpbulkgetV2c) {
  start("snmpbulkget -v2c -c public -Cn1 -Cr7", "1.3.6.1.2.1.1.3 1.3.6.1.2.1.2.2.1.2");
  const CommunityMessage request = receive_request();
  EXPECT_EQ(request.version, version2c);
  EXPECT_EQ(request.pdu.type, sNMP_PDU_GETBULK);
  EXPECT_EQ(request.pdu.non_repeaters(), 1);
  EXPECT_EQ(request.pdu.max_repetitions(), 7);
  ASSERT_EQ(request.pdu.vbs.size(), 2u);
  EXPECT_EQ(request.pdu.vbs[1].get_oid(), Oid("1.3.6.1.2.1.2.2.1.2"));

  CommunityMessage response = response_to(request);
  response.pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.1.3.0"), TimeTicks(100));
  response.pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.2.2.1.2.1"), OctetStr("lo"));
  Vb end(Oid("1.3.6.1.2.1.2.2.1.2.1"));
  end.set_exception(sNMP_SYNTAX_ENDOFMIBVIEW);
  response.pdu.vbs.push_back(end);
  const std::string printed = answer(response);
  EXPECT_NE(printed.find(".1.3.6.1.2.1.2.2.1.2.1 = STRING: \"lo\""), std::string::npos) << printed;
}

}  // namespace
}  // namespace Snmp_pp
