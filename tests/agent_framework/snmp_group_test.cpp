#include "agent_framework/snmp_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/snmp_counters.h"
#include "mib_fixture.h"

namespace Agentpp {
namespace {

using hp_test::ask;
using hp_test::value_of;

class SnmpGroup : public ::testing::Test {
 protected:
  SnmpGroup() { mib.add(new snmpGroup()); }
  Mib mib;
};

struct CounterCase {
  const char* oid;
  std::atomic<std::uint32_t>& counter;
};

std::vector<CounterCase> counter_cases() {
  SnmpCounters& c = SnmpCounters::instance();
  return {{"1.3.6.1.2.1.11.1.0", c.inPkts},
          {"1.3.6.1.2.1.11.3.0", c.inBadVersions},
          {"1.3.6.1.2.1.11.4.0", c.inBadCommunityNames},
          {"1.3.6.1.2.1.11.5.0", c.inBadCommunityUses},
          {"1.3.6.1.2.1.11.6.0", c.inASNParseErrs},
          {"1.3.6.1.2.1.11.31.0", c.silentDrops},
          {"1.3.6.1.2.1.11.32.0", c.proxyDrops}};
}

TEST_F(SnmpGroup, EachCounterAnswersItsOwnCurrentCount) {
  std::uint32_t step = 1;
  for (const CounterCase& c : counter_cases()) c.counter.fetch_add(step++);
  for (const CounterCase& c : counter_cases()) {
    const Pdu response = ask(mib, sNMP_PDU_GET, c.oid);
    EXPECT_TRUE(value_of(response).equals(Counter32(c.counter.load()))) << c.oid;
  }
  SnmpCounters::instance().inPkts = 0xFFFFFFFFu;
  EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, "1.3.6.1.2.1.11.1.0")).equals(Counter32(0xFFFFFFFFu)));
}

TEST_F(SnmpGroup, WalkShowsOnlyTheCurrentObjects) {
  const char* expected[] = {"1.3.6.1.2.1.11.1.0", "1.3.6.1.2.1.11.3.0",  "1.3.6.1.2.1.11.4.0",  "1.3.6.1.2.1.11.5.0",
                            "1.3.6.1.2.1.11.6.0", "1.3.6.1.2.1.11.30.0", "1.3.6.1.2.1.11.31.0", "1.3.6.1.2.1.11.32.0"};
  std::string name = "1.3.6.1.2.1.11";
  for (const char* oid : expected) {
    const Pdu response = ask(mib, sNMP_PDU_GETNEXT, name.c_str());
    ASSERT_EQ(response.vbs.at(0).get_oid(), Oid(oid));
    name = oid;
  }
  EXPECT_EQ(value_of(ask(mib, sNMP_PDU_GETNEXT, name.c_str())).get_syntax(), sNMP_SYNTAX_ENDOFMIBVIEW);
}

TEST_F(SnmpGroup, AuthenticationTrapsStartDisabledAndTakeOnlyTheTwoStates) {
  const char* traps = "1.3.6.1.2.1.11.30.0";
  EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, traps)).equals(SnmpInt32(snmpGroup::kAuthenTrapsDisabled)));
  const struct {
    std::unique_ptr<SnmpSyntax> value;
    std::int32_t expected;
  } cases[] = {
      {std::make_unique<SnmpInt32>(1), SNMP_ERROR_SUCCESS},
      {std::make_unique<SnmpInt32>(0), SNMP_ERROR_WRONG_VALUE},
      {std::make_unique<SnmpInt32>(3), SNMP_ERROR_WRONG_VALUE},
      {std::make_unique<SnmpInt32>(-1), SNMP_ERROR_WRONG_VALUE},
      {std::make_unique<OctetStr>("1"), SNMP_ERROR_WRONG_TYPE},
      {std::make_unique<Counter32>(2), SNMP_ERROR_WRONG_TYPE},
      {std::make_unique<SnmpInt32>(2), SNMP_ERROR_SUCCESS},
  };
  std::int32_t current = snmpGroup::kAuthenTrapsDisabled;
  for (const auto& c : cases) {
    EXPECT_EQ(ask(mib, sNMP_PDU_SET, traps, *c.value).error_status, c.expected) << c.value->get_printable();
    if (c.expected == SNMP_ERROR_SUCCESS) current = static_cast<const SnmpInt32&>(*c.value).value();
    EXPECT_TRUE(value_of(ask(mib, sNMP_PDU_GET, traps)).equals(SnmpInt32(current)));
  }
}

TEST_F(SnmpGroup, CountersAreReadOnly) {
  for (const CounterCase& c : counter_cases())
    EXPECT_EQ(ask(mib, sNMP_PDU_SET, c.oid, Counter32(0)).error_status, SNMP_ERROR_NOT_WRITEABLE) << c.oid;
}

}  // namespace
}  // namespace Agentpp
