// Net-SNMP's command-line tools against the SNMPv3 layer alone: a loopback
// responder answers through v3MP, so discovery, time synchronisation, keys,
// digests, DES and the reports are checked by an independent implementation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net_snmp_tools.h"
#include "snmp/message.h"
#include "snmp/udp_socket.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"
#include "v3_manager.h"

namespace Snmp_pp {
namespace {

using net_snmp_test::run_and_capture;
using net_snmp_test::tool_installed;
using v3_test::test_engine_id;
using v3_test::text;

std::string hex_of(const UsmSecret& key) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex = "0x";
  for (std::size_t i = 0; i < key.size(); ++i) {
    hex += kDigits[key.data()[i] >> 4];
    hex += kDigits[key.data()[i] & 0x0F];
  }
  return hex;
}

// Answers every GET binding with the text "v3 answer".
class V3Responder {
 public:
  explicit V3Responder(v3MP& model) : model_(model) {
    if (socket_.bind_any(0) == UDP_OK) thread_ = std::thread([this] { serve(); });
  }
  ~V3Responder() {
    stop_ = true;
    UdpSocket waker;
    const unsigned char nudge = 0;
    if (waker.bind_any(0) == UDP_OK) waker.send(&nudge, 1, UdpAddress::loopback(port()));
    if (thread_.joinable()) thread_.join();
  }
  V3Responder(const V3Responder&) = delete;
  V3Responder& operator=(const V3Responder&) = delete;

  std::uint16_t port() const { return socket_.local_port(); }

 private:
  void serve() {
    std::vector<unsigned char> buffer(kUdpReceiveBufferSize);
    while (!stop_) {
      std::size_t length = 0;
      UdpAddress from;
      if (socket_.receive(1, buffer.data(), buffer.size(), length, from) != UDP_DATAGRAM) continue;
      std::vector<unsigned char> reply;
      if (answer(buffer.data(), length, reply)) socket_.send(reply.data(), reply.size(), from);
    }
  }

  bool answer(const unsigned char* data, std::size_t length, std::vector<unsigned char>& reply) {
    V3Request request;
    const v3MP::Outcome outcome = model_.process_message(data, length, request, reply);
    if (outcome == v3MP::Outcome::report) return true;
    if (outcome != v3MP::Outcome::accepted) return false;
    Pdu response;
    response.type = sNMP_PDU_RESPONSE;
    response.request_id = request.pdu.request_id;
    for (const Vb& vb : request.pdu.vbs) response.vbs.emplace_back(vb.get_oid(), OctetStr("v3 answer"));
    return model_.encode_response(request, response, kAgentMaxMessageSize, reply);
  }

  v3MP& model_;
  UdpSocket socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class V3mpNetSnmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tool_installed("snmpget")) GTEST_SKIP() << "Net-SNMP command-line tools are not installed";
    int status = 0;
    model_ = std::make_unique<v3MP>(test_engine_id(), 1, status);
    ASSERT_EQ(status, SNMPv3_MP_OK);
    USM& usm = *model_->get_usm();
    const OctetStr engine = test_engine_id();
    ASSERT_EQ(usm.add_user(text("guest"), text("guest"), 1, 1, text(""), text(""), engine), UsmAddStatus::ok);
    ASSERT_EQ(usm.add_user(text("admin"), text("admin"), 3, 2, text("authpass1"), text("privpass1"), engine),
              UsmAddStatus::ok);
    ASSERT_EQ(usm.add_user(text("md5user"), text("md5user"), 2, 2, text("authpass2"), text("privpass2"), engine),
              UsmAddStatus::ok);
    ASSERT_EQ(usm.add_user(text("shorty"), text("shorty"), 3, 2, text("abc"), text("1234567"), engine),
              UsmAddStatus::ok);
    responder_ = std::make_unique<V3Responder>(*model_);
  }

  std::string snmpget(const std::string& options) const {
    return run_and_capture("snmpget -v3 -r0 -t2 -On -m '' -M /dev/null " + options +
                           " 127.0.0.1:" + std::to_string(responder_->port()) + " 1.3.6.1.2.1.1.1.0");
  }

  std::unique_ptr<v3MP> model_;
  std::unique_ptr<V3Responder> responder_;
};

TEST_F(V3mpNetSnmpTest, ToolsReadAtEverySecurityLevel) {
  const struct {
    const char* what;
    std::string options;
  } cases[] = {
      {"guest noAuthNoPriv", "-l noAuthNoPriv -u guest"},
      {"admin HMAC-SHA and DES", "-l authPriv -u admin -a SHA -A authpass1 -x DES -X privpass1"},
      {"admin authNoPriv", "-l authNoPriv -u admin -a SHA -A authpass1"},
      {"HMAC-MD5 and DES", "-l authPriv -u md5user -a MD5 -A authpass2 -x DES -X privpass2"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(snmpget(c.options).find(".1.3.6.1.2.1.1.1.0 = STRING: \"v3 answer\""), std::string::npos) << c.what;
  }
}

TEST_F(V3mpNetSnmpTest, ShortPassPhrasesWorkThroughTheirKeys) {
  UsmSecret auth_ku;
  UsmSecret priv_ku;
  ASSERT_TRUE(usm_password_to_key(UsmHash::sha1, text("abc"), auth_ku));
  ASSERT_TRUE(usm_password_to_key(UsmHash::sha1, text("1234567"), priv_ku));
  EXPECT_NE(snmpget("-l authPriv -u shorty -a SHA -A abc -x DES -X 1234567").find("password length is too short"),
            std::string::npos)
      << "the tool refuses such pass phrases itself";
  const std::string output =
      snmpget("-l authPriv -u shorty -a SHA -3m " + hex_of(auth_ku) + " -x DES -3M " + hex_of(priv_ku));
  EXPECT_NE(output.find("STRING: \"v3 answer\""), std::string::npos) << output;
}

TEST_F(V3mpNetSnmpTest, ToolsSeeTheReports) {
  const struct {
    const char* what;
    std::string options;
    const char* expected;
  } cases[] = {
      {"wrong pass phrase", "-l authPriv -u admin -a SHA -A wrongpass -x DES -X privpass1", "Authentication failure"},
      {"unknown user", "-l noAuthNoPriv -u mallory", "Unknown user name"},
      {"guest above its level", "-l authNoPriv -u guest -a SHA -A authpass1", "Unsupported security level"},
      {"wrong privacy pass phrase", "-l authPriv -u admin -a SHA -A authpass1 -x DES -X wrongpriv", "Decryption error"},
  };
  for (const auto& c : cases) {
    const std::string output = snmpget(c.options);
    EXPECT_NE(output.find(c.expected), std::string::npos) << c.what << ": " << output;
  }
  EXPECT_GE(model_->get_usm()->stats().wrongDigests.load(), 1u);
  EXPECT_GE(model_->get_usm()->stats().unknownUserNames.load(), 1u);
  EXPECT_GE(model_->get_usm()->stats().unsupportedSecLevels.load(), 1u);
  EXPECT_GE(model_->get_usm()->stats().decryptionErrors.load(), 1u);
}

}  // namespace
}  // namespace Snmp_pp
