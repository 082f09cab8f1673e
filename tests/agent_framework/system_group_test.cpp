#include "agent_framework/system_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "agent_framework/mib.h"
#include "mib_fixture.h"

namespace Agentpp {
namespace {

using hp_test::ask;
using hp_test::value_of;

std::uint32_t ticks(Mib& mib) {
  const Pdu response = ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(value_of(response).get_syntax(), sNMP_SYNTAX_TIMETICKS);
  return static_cast<const TimeTicks&>(value_of(response)).value();
}

class SystemGroup : public ::testing::Test {
 protected:
  SystemGroup() {
    mib.add(new sysGroup("Agent of ZEPHO", Oidx("1.3.6.1.4.1.60000"), 10));
    mib.init();
  }
  Mib mib;
};

TEST_F(SystemGroup, AnswersTheAgentsIdentityAndEmptyAdministrativeTexts) {
  const struct {
    const char* oid;
    std::unique_ptr<SnmpSyntax> expected;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", std::make_unique<OctetStr>("Agent of ZEPHO")},
      {"1.3.6.1.2.1.1.2.0", std::make_unique<Oid>("1.3.6.1.4.1.60000")},
      {"1.3.6.1.2.1.1.4.0", std::make_unique<OctetStr>("")},
      {"1.3.6.1.2.1.1.5.0", std::make_unique<OctetStr>("")},
      {"1.3.6.1.2.1.1.6.0", std::make_unique<OctetStr>("")},
      {"1.3.6.1.2.1.1.7.0", std::make_unique<SnmpInt32>(10)},
      {"1.3.6.1.2.1.1.8.0", std::make_unique<TimeTicks>(0)},
  };
  for (const auto& c : cases) {
    const Pdu response = ask(mib, sNMP_PDU_GET, c.oid);
    EXPECT_TRUE(value_of(response).equals(*c.expected)) << c.oid << " " << value_of(response).get_printable();
  }
}

TEST(SystemGroupTexts, StartWithTheGivenContactNameAndLocation) {
  Mib mib;
  mib.add(new sysGroup("d", Oidx("1.3.6.1.4.1.60000"), 72, "ops", "host-1", "room 2"));
  EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.4.0")).equals(OctetStr("ops")));
  EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.5.0")).equals(OctetStr("host-1")));
  EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.6.0")).equals(OctetStr("room 2")));
  EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.7.0")).equals(SnmpInt32(72)));
}

TEST(SystemGroupStart, UpTimeCountsFromMibInitNotFromConstruction) {
  Mib mib;
  mib.add(new sysGroup("Agent of ZEPHO", Oidx("1.3.6.1.4.1.60000"), 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  mib.init();
  EXPECT_LT(ticks(mib), 30u);
}

TEST_F(SystemGroup, UpTimeCountsHundredthsOfASecond) {
  const std::uint32_t before = ticks(mib);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_GE(ticks(mib), before + 5);
}

TEST_F(SystemGroup, WalkShowsTheScalarsInOrderAndAnEmptyORTable) {
  const char* expected[] = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.4.0",
                            "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0", "1.3.6.1.2.1.1.7.0", "1.3.6.1.2.1.1.8.0"};
  std::string name = "1.3.6.1.2.1.1";
  for (const char* oid : expected) {
    const Pdu response = ask(mib, sNMP_PDU_GETNEXT, name.c_str());
    ASSERT_EQ(response.vbs.at(0).get_oid(), Oid(oid));
    name = oid;
  }
  EXPECT_EQ(value_of(ask(mib, sNMP_PDU_GETNEXT, name.c_str())).get_syntax(), sNMP_SYNTAX_ENDOFMIBVIEW);
  EXPECT_EQ(value_of(ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.9.1.2.1")).get_syntax(), sNMP_SYNTAX_NOSUCHINSTANCE);
}

TEST_F(SystemGroup, SetChecksEachObjectsSyntaxAndLength) {
  const std::string longest(255, 'x');
  const struct {
    const char* oid;
    std::unique_ptr<SnmpSyntax> value;
    std::int32_t expected;
  } cases[] = {
      {"1.3.6.1.2.1.1.4.0", std::make_unique<OctetStr>("ops team"), SNMP_ERROR_SUCCESS},
      {"1.3.6.1.2.1.1.5.0", std::make_unique<OctetStr>(longest), SNMP_ERROR_SUCCESS},
      {"1.3.6.1.2.1.1.6.0", std::make_unique<OctetStr>(""), SNMP_ERROR_SUCCESS},
      {"1.3.6.1.2.1.1.4.0", std::make_unique<OctetStr>(longest + "x"), SNMP_ERROR_WRONG_LENGTH},
      {"1.3.6.1.2.1.1.5.0", std::make_unique<SnmpInt32>(1), SNMP_ERROR_WRONG_TYPE},
      {"1.3.6.1.2.1.1.6.0", std::make_unique<Oid>("1.3"), SNMP_ERROR_WRONG_TYPE},
      {"1.3.6.1.2.1.1.1.0", std::make_unique<OctetStr>("other"), SNMP_ERROR_NOT_WRITEABLE},
      {"1.3.6.1.2.1.1.2.0", std::make_unique<Oid>("1.3"), SNMP_ERROR_NOT_WRITEABLE},
      {"1.3.6.1.2.1.1.3.0", std::make_unique<TimeTicks>(123456789), SNMP_ERROR_NOT_WRITEABLE},
      {"1.3.6.1.2.1.1.7.0", std::make_unique<SnmpInt32>(4), SNMP_ERROR_NOT_WRITEABLE},
  };
  for (const auto& c : cases) {
    const Pdu response = ask(mib, sNMP_PDU_SET, c.oid, *c.value);
    EXPECT_EQ(response.error_status, c.expected) << c.oid << " " << c.value->get_printable();
    const Pdu after = ask(mib, sNMP_PDU_GET, c.oid);
    EXPECT_EQ(value_of(after).equals(*c.value), c.expected == SNMP_ERROR_SUCCESS) << c.oid;
  }
}

}  // namespace
}  // namespace Agentpp
