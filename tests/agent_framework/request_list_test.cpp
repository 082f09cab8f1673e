// The request list's checks on received messages and its encoding of
// responses, without a socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_framework/snmp_counters.h"
#include "mib_fixture.h"
#include "snmp/message.h"
#include "test_agent.h"

namespace {

using namespace hp_test;

std::vector<unsigned char> encode(std::int32_t version, const char* community, const Pdu& pdu) {
  CommunityMessage message;
  message.version = version;
  message.community = OctetStr(community);
  message.pdu = pdu;
  std::vector<unsigned char> out;
  EXPECT_EQ(encode_community_message(message, out), BER_OK);
  return out;
}

struct Counts {
  std::uint32_t in_pkts, bad_versions, bad_names, bad_uses, parse_errs, silent_drops;
  static Counts now() {
    SnmpCounters& c = SnmpCounters::instance();
    return {c.inPkts, c.inBadVersions, c.inBadCommunityNames, c.inBadCommunityUses, c.inASNParseErrs, c.silentDrops};
  }
  Counts minus(const Counts& before) const {
    return {in_pkts - before.in_pkts,       bad_versions - before.bad_versions, bad_names - before.bad_names,
            bad_uses - before.bad_uses,     parse_errs - before.parse_errs,     silent_drops - before.silent_drops};
  }
  bool operator==(const Counts& o) const {
    return in_pkts == o.in_pkts && bad_versions == o.bad_versions && bad_names == o.bad_names &&
           bad_uses == o.bad_uses && parse_errs == o.parse_errs && silent_drops == o.silent_drops;
  }
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{pkts " << c.in_pkts << ", versions " << c.bad_versions << ", names " << c.bad_names << ", uses "
             << c.bad_uses << ", parse " << c.parse_errs << ", drops " << c.silent_drops << "}";
}

class RequestListTest : public ::testing::Test {
 protected:
  RequestListTest() : vacm(mib) {
    add_v1v2c_access(vacm);
    list.set_vacm(&vacm);
  }

  Request* receive(const std::vector<unsigned char>& datagram) {
    return list.make_request(datagram.data(), datagram.size(), UdpAddress::loopback(1234));
  }

  // Serves req through a Mib of two 40000-octet scalars and returns the
  // encoded response, decoded.
  bool answer(Request* req, CommunityMessage& decoded) {
    MibHarness serving;
    std::vector<unsigned char> out;
    for (const char* oid : {"1.3.6.1.4.1.60000.2.8", "1.3.6.1.4.1.60000.2.9"}) {
      serving.mib.add(new MibLeaf(Oidx(oid), mib_read_only, new OctetStr(std::string(40000, 'x'))));
    }
    serving.mib.serve(req);
    const bool sent = list.encode_response(req, out);
    delete req;
    return sent && decode_community_message(out.data(), out.size(), decoded) == MESSAGE_OK;
  }

  Mib mib;
  Vacm vacm;
  RequestList list;
};

struct ReceiveCase {
  const char* name;
  std::vector<unsigned char> datagram;
  bool accepted;
  Counts counted;
};

TEST_F(RequestListTest, ChecksEveryMessageInOrderAndCountsRefusals) {
  const Pdu get = make_pdu(sNMP_PDU_GET, {"1.3.6.1.2.1.1.1.0"});
  Pdu response = get;
  response.type = sNMP_PDU_RESPONSE;
  std::vector<unsigned char> version2 = encode(1, "public", get);
  version2[4] = 2;  // SEQUENCE, length, INTEGER, length 1, the version
  const std::vector<ReceiveCase> cases = {
      {"garbage", {0x30, 0x03, 0x02, 0x01}, false, {1, 0, 0, 0, 1, 0}},
      {"unknown version", version2, false, {1, 1, 0, 0, 0, 0}},
      {"v1 get-bulk", encode(0, "public", make_bulk(0, 5, {"1.3.6.1.2.1.1"})), false, {1, 0, 0, 0, 1, 0}},
      {"a response", encode(1, "public", response), false, {1, 0, 0, 0, 0, 0}},
      {"wrong community", encode(1, "Public", get), false, {1, 0, 1, 0, 0, 0}},
      {"v1 set", encode(0, "public", make_pdu(sNMP_PDU_SET, {"1.3.6.1.2.1.1.4.0"})), false, {1, 0, 0, 1, 0, 0}},
      {"v2c set", encode(1, "public", make_pdu(sNMP_PDU_SET, {"1.3.6.1.2.1.1.4.0"})), false, {1, 0, 0, 1, 0, 0}},
      {"v2c get", encode(1, "public", get), true, {1, 0, 0, 0, 0, 0}},
      {"v1 get-next", encode(0, "public", make_pdu(sNMP_PDU_GETNEXT, {"1.3"})), true, {1, 0, 0, 0, 0, 0}},
      {"v3 without a model", {0x30, 0x03, 0x02, 0x01, 0x03}, false, {1, 1, 0, 0, 0, 0}},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Counts before = Counts::now();
    Request* req = receive(c.datagram);
    EXPECT_EQ(req != nullptr, c.accepted);
    EXPECT_EQ(Counts::now().minus(before), c.counted);
    delete req;
  }
}

TEST_F(RequestListTest, AcceptedRequestCarriesItsSenderSecurityAndView) {
  Request* req = receive(encode(0, "public", make_pdu(sNMP_PDU_GET, {"1.3.6.1.2.1.1.1.0"})));
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->get_version(), Snmp_pp::version1);
  EXPECT_EQ(req->get_security_model(), SNMP_SECURITY_MODEL_V1);
  EXPECT_EQ(req->get_security_name(), OctetStr("public"));
  EXPECT_EQ(req->get_view_name(), OctetStr("commonView"));
  EXPECT_EQ(req->get_address(), UdpAddress::loopback(1234));
  EXPECT_TRUE(req->is_in_view(Oid("1.3.6.1.4.1.60000.1.1")));
  EXPECT_FALSE(req->is_in_view(Oid("1.3.6.1.6.3.16.1.1.1.1")));
  delete req;
}

TEST_F(RequestListTest, ResponsesThatDoNotFitAnswerTooBigOrAreCut) {
  const char* big = "1.3.6.1.4.1.60000.2.9";
  CommunityMessage v2;
  ASSERT_TRUE(answer(receive(encode(1, "public", make_pdu(sNMP_PDU_GET, {big, big}))), v2));
  EXPECT_EQ(v2.pdu.error_status, SNMP_ERROR_TOO_BIG);
  EXPECT_EQ(v2.pdu.error_index, 0);
  EXPECT_TRUE(v2.pdu.vbs.empty());

  CommunityMessage v1;
  ASSERT_TRUE(answer(receive(encode(0, "public", make_pdu(sNMP_PDU_GET, {big, big}))), v1));
  EXPECT_EQ(v1.pdu.error_status, SNMP_ERROR_TOO_BIG);
  EXPECT_EQ(render(v1.pdu), (std::vector<std::string>{std::string(big) + " = NULL", std::string(big) + " = NULL"}));

  Request* bulk = receive(encode(1, "public", make_bulk(0, 3, {"1.3.6.1.4.1.60000.2"})));
  ASSERT_NE(bulk, nullptr);
  bulk->set_vb_budget(1000000);  // room the message itself does not have
  CommunityMessage cut;
  ASSERT_TRUE(answer(bulk, cut));
  EXPECT_EQ(cut.pdu.error_status, 0);
  EXPECT_EQ(render(cut.pdu), (std::vector<std::string>{"1.3.6.1.4.1.60000.2.8 = " + std::string(40000, 'x')}));
}

TEST_F(RequestListTest, AResponseThatCannotEvenSayTooBigIsDroppedAndCounted) {
  Pdu huge = make_pdu(sNMP_PDU_GET, {});
  huge.vbs.emplace_back(Oid("1.3.6.1.4.1.60000.2.9"), OctetStr(std::string(33000, 'y')));
  huge.vbs.emplace_back(Oid("1.3.6.1.4.1.60000.2.9"), OctetStr(std::string(33000, 'y')));
  Request* req = make_request(huge, Snmp_pp::version1);
  req->set_security(1, OctetStr("public"), 1);
  const Counts before = Counts::now();
  CommunityMessage decoded;
  EXPECT_FALSE(answer(req, decoded));
  EXPECT_EQ(Counts::now().minus(before), (Counts{0, 0, 0, 0, 0, 1}));
}

TEST(RequestListWithoutVacmTest, RefusesEveryReceiveAndReportsTheFirstAtErrorLevelZero) {
  LogCapture log;
  RequestList list;
  EXPECT_EQ(list.receive(0), nullptr);
  EXPECT_EQ(list.receive(0), nullptr);
  EXPECT_EQ(log.count(ERROR_LOG | 0, "VACM"), 1);
}

}  // namespace
