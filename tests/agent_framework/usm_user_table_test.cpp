#include "agent_framework/usm_user_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/mpd_group.h"
#include "agent_framework/persistence.h"
#include "agent_framework/snmp_engine_id.h"
#include "agent_framework/usm_mib.h"
#include "agent_framework/usm_stats.h"
#include "agent_framework/v3_snmp_engine.h"
#include "mib_fixture.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"

namespace Agentpp {
namespace {

using hp_test::LogCapture;
using hp_test::MibHarness;
using hp_test::make_pdu;

std::string octets(const OctetStr& value) { return value.str(); }

// ---------------------------------------------------------------- engine ID

TEST(SnmpEngineIdTest, EnterpriseTextFormatOfPortAndHost) {
  const std::string head("\x80\x00\xEA\x60\x04", 5);
  const struct {
    unsigned short port;
    const char* host;
    std::string expected;
  } cases[] = {
      {4700, "probe", head + "4700@probe"},
      {0, "", head + "0@"},
      {65535, "a-very-long-host-name.example.org", head + "65535@a-very-long-host-name"},
  };
  for (const auto& c : cases) {
    const OctetStr id = SnmpEngineID::create_engine_id(c.port, c.host);
    EXPECT_EQ(octets(id), c.expected) << c.host;
    EXPECT_LE(id.len(), 32u);
  }
}

TEST(SnmpEngineIdTest, SameOnEveryStartAndDifferentPerPort) {
  EXPECT_EQ(SnmpEngineID::create_engine_id(4700), SnmpEngineID::create_engine_id(4700));
  EXPECT_NE(SnmpEngineID::create_engine_id(4700), SnmpEngineID::create_engine_id(4701));
  EXPECT_EQ(SnmpEngineID::create_engine_id(4700), SnmpEngineID::create_engine_id(4700, local_host_name()));
  EXPECT_FALSE(local_host_name().empty());
  // A port past 16 bits is cut by the caller, as for the UDP transport.
  EXPECT_EQ(SnmpEngineID::create_engine_id(static_cast<unsigned short>(4700 + 65536)),
            SnmpEngineID::create_engine_id(4700));
}

// ---------------------------------------------------------------- users

VacmResult everything_in_view(const Vacm*, const OctetStr&, const Oid&) { return VACM_accessAllowed; }

// A boot count of a later start, so snmpEngineBoots.0 shows the engine's own.
constexpr unsigned int kEngineBoots = 42;

class UsmUserTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    model_ = std::make_unique<v3MP>(engine_id_, kEngineBoots, status);
    ASSERT_EQ(status, SNMPv3_MP_OK);
    table_ = new UsmUserTable();
  }
  void TearDown() override {
    if (!registered_) delete table_;
  }

  void register_groups() {
    harness_.mib.add(new UsmStats());
    harness_.mib.add(new usm_mib(table_));
    harness_.mib.add(new V3SnmpEngine());
    harness_.mib.add(new MPDGroup());
    registered_ = true;
  }

  std::string get(const Oid& oid) {
    Pdu pdu;
    pdu.type = sNMP_PDU_GET;
    pdu.vbs.emplace_back(oid);
    const Pdu response = harness_.ask(pdu, version2c, &everything_in_view);
    return response.vbs.empty() ? "" : response.vbs[0].get_value().get_printable();
  }

  static Oid cell(std::uint32_t column, const Oidx& index) {
    Oidx oid(UsmUserTable::kEntryOid);
    oid += column;
    oid += index;
    return oid;
  }

  const OctetStr engine_id_ = SnmpEngineID::create_engine_id(4700, "probe");
  std::unique_ptr<v3MP> model_;
  UsmUserTable* table_ = nullptr;
  bool registered_ = false;
  MibHarness harness_;
};

TEST_F(UsmUserTableTest, AddsTheAgentsUsersWithKeysInTheUsm) {
  ASSERT_NE(table_->addNewRow("guest", 1, 1, "", "", engine_id_, false), nullptr);
  ASSERT_NE(table_->addNewRow("admin", 3, 2, "1234567", "abc", engine_id_, false), nullptr);
  EXPECT_EQ(table_->size(), 2);

  const USM& usm = *model_->get_usm();
  const auto admin = usm.find_user(engine_id_, "admin");
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin->security_name, OctetStr("admin"));
  EXPECT_EQ(admin->auth_key.size(), 20u);
  EXPECT_EQ(admin->priv_key.size(), 20u);
  const auto guest = usm.find_user(engine_id_, "guest");
  ASSERT_NE(guest, nullptr);
  EXPECT_TRUE(guest->auth_key.empty());
}

TEST_F(UsmUserTableTest, RowsShowProtocolsAndAreVolatile) {
  ASSERT_NE(table_->addNewRow("admin", 3, 2, "authpass1", "privpass1", engine_id_, false), nullptr);
  register_groups();
  const Oidx index = UsmUserTable::index_of(engine_id_, "admin");
  EXPECT_EQ(index.len(), 1 + engine_id_.len() + 1 + 5);
  EXPECT_EQ(get(cell(3, index)), "admin");
  EXPECT_EQ(get(cell(4, index)), "0.0");
  EXPECT_EQ(get(cell(5, index)), "1.3.6.1.6.3.10.1.1.3");
  EXPECT_EQ(get(cell(6, index)), "");
  EXPECT_EQ(get(cell(8, index)), "1.3.6.1.6.3.10.1.2.2");
  EXPECT_EQ(get(cell(12, index)), "2");
  EXPECT_EQ(get(cell(13, index)), "1");
}

TEST_F(UsmUserTableTest, RefusedUserIsLoggedAboveLevelZeroAndHasNoRow) {
  const struct {
    const char* what;
    int auth;
    int priv;
    const char* auth_pass;
    const char* priv_pass;
  } cases[] = {
      {"empty authentication pass phrase", 3, 2, "", "privpass1"},
      {"empty privacy pass phrase", 3, 2, "authpass1", ""},
      {"privacy without authentication", 1, 2, "", "privpass1"},
      {"triple-DES", 3, 3, "authpass1", "privpass1"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(table_->addNewRow("admin", c.auth, c.priv, c.auth_pass, c.priv_pass, engine_id_, false), nullptr)
        << c.what;
    EXPECT_EQ(log.count(WARNING_LOG | 1, "UsmUserTable"), 1) << c.what;
    EXPECT_EQ(log.count(ERROR_LOG | 1, "admin"), 1) << c.what;
    EXPECT_EQ(log.count(ERROR_LOG | 0, ""), 0) << c.what;
    EXPECT_EQ(log.count(WARNING_LOG | 1, "privpass1"), 0) << "never a pass phrase in the log";
    EXPECT_EQ(model_->get_usm()->find_user(engine_id_, "admin"), nullptr) << c.what;
  }
  EXPECT_EQ(table_->size(), 0);
}

TEST(UsmUserTableWithoutModelTest, RefusesEveryUser) {
  ASSERT_EQ(v3MP::instance(), nullptr);
  UsmUserTable table;
  LogCapture log;
  EXPECT_EQ(table.addNewRow("guest", 1, 1, "", "", OctetStr("\x80\x00\xEA\x60\x04x"), false), nullptr);
  EXPECT_EQ(log.count(ERROR_LOG | 1, "guest"), 1);
  EXPECT_EQ(table.size(), 0);
}

// ---------------------------------------------------------------- groups

TEST_F(UsmUserTableTest, GroupsShowTheModelAndItsCounters) {
  register_groups();
  model_->get_usm()->stats().wrongDigests += 3;
  std::vector<unsigned char> reply;
  V3Request request;
  const unsigned char garbage[] = {0x30, 0x00};
  model_->process_message(garbage, sizeof garbage, request, reply);

  EXPECT_EQ(get(Oid("1.3.6.1.6.3.10.2.1.1.0")), engine_id_.get_printable());
  EXPECT_EQ(get(Oid("1.3.6.1.6.3.10.2.1.2.0")), std::to_string(kEngineBoots));
  EXPECT_LE(std::stoi(get(Oid("1.3.6.1.6.3.10.2.1.3.0"))), 1);
  EXPECT_EQ(get(Oid("1.3.6.1.6.3.10.2.1.4.0")), "65507");
  EXPECT_EQ(get(Oid("1.3.6.1.6.3.15.1.1.5.0")), "3");
  EXPECT_EQ(get(Oid("1.3.6.1.6.3.15.1.1.1.0")), "0");
  EXPECT_EQ(get(Oid("1.3.6.1.6.3.15.1.2.1.0")), "0");
  EXPECT_EQ(get(Oid("1.3.6.1.6.3.11.2.1.1.0")), "0");
  EXPECT_EQ(model_->get_mpd_counters().snmpInASNParseErrs.load(), 1u);
}

TEST_F(UsmUserTableTest, UsmGroupSavesNoUserAndNoKey) {
  ASSERT_NE(table_->addNewRow("admin", 3, 2, "authpass1", "privpass1", engine_id_, false), nullptr);
  auto* group = new usm_mib(table_);
  harness_.mib.add(group);
  registered_ = true;
  EXPECT_TRUE(group->is_persistent());
  const std::string saved = group->save_data();
  PersistentRecords records;
  ASSERT_TRUE(decode_records(saved, records));
  EXPECT_TRUE(records.empty());
  const auto admin = model_->get_usm()->find_user(engine_id_, "admin");
  const std::string key(admin->auth_key.data(), admin->auth_key.data() + admin->auth_key.size());
  EXPECT_EQ(saved.find(key), std::string::npos);
  EXPECT_EQ(saved.find("authpass1"), std::string::npos);
}

}  // namespace
}  // namespace Agentpp
