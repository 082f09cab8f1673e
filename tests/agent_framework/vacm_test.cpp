#include "agent_framework/vacm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "agent_framework/mib.h"
#include "agent_framework/oidx.h"
#include "agent_framework/snmp_counters.h"
#include "mib_fixture.h"

namespace Agentpp {
namespace {

constexpr int kV1 = SNMP_SECURITY_MODEL_V1;
constexpr int kV2c = SNMP_SECURITY_MODEL_V2;
constexpr int kUsm = SNMP_SECURITY_MODEL_USM;
constexpr int kNoAuth = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
constexpr int kAuthNoPriv = SNMP_SECURITY_LEVEL_AUTH_NOPRIV;
constexpr int kAuthPriv = SNMP_SECURITY_LEVEL_AUTH_PRIV;
constexpr int kAny = 0;

const char* const kCommunity = "c0mmunity";

// The decision a request gets for one variable: the view's choice, then the
// variable's place in it.
VacmResult decide(const Vacm& vacm, int model, const char* name, int level, VacmViewType type, const char* context,
                  const char* oid) {
  OctetStr view;
  const VacmResult result = vacm.getViewName(model, OctetStr(name), level, type, OctetStr(context), view);
  if (result != VACM_accessAllowed) return result;
  return vacm.isInMibView(view, Oid(oid));
}

// The agent's own access set-up: two contexts, the community and two users
// in three groups, and "commonView" over 1.3.6.1.2 and 1.3.6.1.4.
void configure_agent(Vacm& vacm) {
  const OctetStr common("commonView");
  const OctetStr none("");
  vacm.addNewContext("");
  vacm.addNewContext("other");
  vacm.addNewGroup(kV2c, kCommunity, "v1v2group", storageType_volatile);
  vacm.addNewGroup(kV1, kCommunity, "v1v2group", storageType_volatile);
  vacm.addNewGroup(kUsm, "guest", "guest", storageType_volatile);
  vacm.addNewGroup(kUsm, "admin", "admin", storageType_volatile);
  vacm.addNewAccessEntry("v1v2group", "", kV2c, kNoAuth, match_exact, common, none, common, storageType_nonVolatile);
  vacm.addNewAccessEntry("v1v2group", "", kV1, kNoAuth, match_exact, common, none, common, storageType_nonVolatile);
  vacm.addNewAccessEntry("guest", "", kUsm, kNoAuth, match_exact, common, none, common, storageType_nonVolatile);
  vacm.addNewAccessEntry("admin", "", kUsm, kAuthPriv, match_exact, common, common, common, storageType_nonVolatile);
  vacm.addNewView(common, Oidx("1.3.6.1.2"), "", view_included, storageType_nonVolatile);
  vacm.addNewView(common, Oidx("1.3.6.1.4"), "", view_included, storageType_nonVolatile);
}

class AgentVacm : public ::testing::Test {
 protected:
  AgentVacm() { configure_agent(vacm); }
  Mib mib;
  Vacm vacm{mib};
};

struct OutcomeCase {
  const char* what;
  int model;
  const char* name;
  int level;
  VacmViewType type;
  const char* context;
  const char* oid;
  VacmResult expected;
};

TEST_F(AgentVacm, DecidesEveryKindOfRequestAsConfigured) {
  const char* sys_descr = "1.3.6.1.2.1.1.1.0";
  const char* private_scalar = "1.3.6.1.4.1.60000.1.1";
  const char* usm_counter = "1.3.6.1.6.3.15.1.1.1.0";
  const OutcomeCase cases[] = {
      {"v2c read in the view", kV2c, kCommunity, kNoAuth, mibView_read, "", sys_descr, VACM_accessAllowed},
      {"v1 read of the private subtree", kV1, kCommunity, kNoAuth, mibView_read, "", private_scalar,
       VACM_accessAllowed},
      {"v2c read under 1.3.6.1.6", kV2c, kCommunity, kNoAuth, mibView_read, "", usm_counter, VACM_notInView},
      {"v2c set", kV2c, kCommunity, kNoAuth, mibView_write, "", sys_descr, VACM_noSuchView},
      {"v1 set", kV1, kCommunity, kNoAuth, mibView_write, "", sys_descr, VACM_noSuchView},
      {"another community", kV2c, "public", kNoAuth, mibView_read, "", sys_descr, VACM_noGroupName},
      {"the community under the USM model", kUsm, kCommunity, kNoAuth, mibView_read, "", sys_descr, VACM_noGroupName},
      {"guest read", kUsm, "guest", kNoAuth, mibView_read, "", sys_descr, VACM_accessAllowed},
      {"guest set", kUsm, "guest", kNoAuth, mibView_write, "", "1.3.6.1.2.1.1.4.0", VACM_noSuchView},
      {"guest read outside the view", kUsm, "guest", kNoAuth, mibView_read, "", usm_counter, VACM_notInView},
      {"admin authPriv read", kUsm, "admin", kAuthPriv, mibView_read, "", private_scalar, VACM_accessAllowed},
      {"admin authPriv set", kUsm, "admin", kAuthPriv, mibView_write, "", "1.3.6.1.2.1.1.4.0", VACM_accessAllowed},
      {"admin authPriv set outside the view", kUsm, "admin", kAuthPriv, mibView_write, "", usm_counter, VACM_notInView},
      {"admin authNoPriv", kUsm, "admin", kAuthNoPriv, mibView_read, "", sys_descr, VACM_noAccessEntry},
      {"admin noAuthNoPriv", kUsm, "admin", kNoAuth, mibView_read, "", sys_descr, VACM_noAccessEntry},
      {"admin in context other", kUsm, "admin", kAuthPriv, mibView_read, "other", sys_descr, VACM_noAccessEntry},
      {"guest in context other", kUsm, "guest", kNoAuth, mibView_read, "other", sys_descr, VACM_noAccessEntry},
      {"a context never added", kUsm, "guest", kNoAuth, mibView_read, "unknown", sys_descr, VACM_noSuchContext},
      {"an unknown user", kUsm, "nobody", kAuthPriv, mibView_read, "", sys_descr, VACM_noGroupName},
      {"user names are case-sensitive", kUsm, "Guest", kNoAuth, mibView_read, "", sys_descr, VACM_noGroupName},
  };
  for (const OutcomeCase& c : cases)
    EXPECT_EQ(decide(vacm, c.model, c.name, c.level, c.type, c.context, c.oid), c.expected) << c.what;
}

TEST_F(AgentVacm, ViewEdgesFollowSubIdentifiersNotText) {
  const struct {
    const char* oid;
    VacmResult expected;
  } cases[] = {
      {"1.3.6.1.2", VACM_accessAllowed},
      {"1.3.6.1.4.1.60000", VACM_accessAllowed},
      {"1.3.6.1", VACM_notInView},
      {"1.3.6.1.20", VACM_notInView},
      {"1.3.6.1.3.2", VACM_notInView},
      {"1.3.6.1.5", VACM_notInView},
      {"1.3.6.2.2", VACM_notInView},
      {"", VACM_notInView},
      {"1.3.6.1.4.4294967295", VACM_accessAllowed},
  };
  for (const auto& c : cases) EXPECT_EQ(vacm.isInMibView("commonView", Oid(c.oid)), c.expected) << c.oid;
  EXPECT_EQ(vacm.isInMibView("CommonView", Oid("1.3.6.1.2")), VACM_noSuchView);
  EXPECT_EQ(vacm.isInMibView("", Oid("1.3.6.1.2")), VACM_noSuchView);
}

TEST_F(AgentVacm, RefusesRowsWithATakenIndex) {
  EXPECT_FALSE(vacm.addNewContext("other"));
  EXPECT_FALSE(vacm.addNewGroup(kUsm, "guest", "admin", storageType_volatile));
  EXPECT_FALSE(vacm.addNewAccessEntry("admin", "", kUsm, kAuthPriv, match_prefix, "x", "x", "x", storageType_volatile));
  EXPECT_FALSE(vacm.addNewView("commonView", Oidx("1.3.6.1.2"), "", view_excluded, storageType_volatile));
  // The refused rows changed nothing.
  EXPECT_EQ(decide(vacm, kUsm, "guest", kNoAuth, mibView_read, "", "1.3.6.1.2.1"), VACM_accessAllowed);
  EXPECT_EQ(decide(vacm, kUsm, "admin", kAuthPriv, mibView_write, "", "1.3.6.1.2.1"), VACM_accessAllowed);
}

TEST(VacmRows, RefuseValuesOutsideTheirRanges) {
  Mib mib;
  Vacm vacm(mib);
  const std::string name33(33, 'n');
  const OctetStr v("v");
  EXPECT_FALSE(vacm.addNewContext(OctetStr(name33)));
  EXPECT_TRUE(vacm.addNewContext(OctetStr(std::string(32, 'c'))));

  EXPECT_FALSE(vacm.addNewGroup(0, "user", "g", storageType_volatile));
  EXPECT_FALSE(vacm.addNewGroup(kUsm, "", "g", storageType_volatile));
  EXPECT_FALSE(vacm.addNewGroup(kUsm, OctetStr(name33), "g", storageType_volatile));
  EXPECT_FALSE(vacm.addNewGroup(kUsm, "user", "", storageType_volatile));
  EXPECT_FALSE(vacm.addNewGroup(kUsm, "user", "g", 6));
  EXPECT_TRUE(vacm.addNewGroup(kUsm, "user", "g", storageType_readOnly));

  EXPECT_FALSE(vacm.addNewAccessEntry("g", "", kUsm, 0, match_exact, v, v, v, storageType_volatile));
  EXPECT_FALSE(vacm.addNewAccessEntry("g", "", kUsm, 4, match_exact, v, v, v, storageType_volatile));
  EXPECT_FALSE(vacm.addNewAccessEntry("g", "", kUsm, kNoAuth, 3, v, v, v, storageType_volatile));
  EXPECT_FALSE(vacm.addNewAccessEntry("g", "", -1, kNoAuth, match_exact, v, v, v, storageType_volatile));
  EXPECT_FALSE(
      vacm.addNewAccessEntry("g", OctetStr(name33), kUsm, kNoAuth, match_exact, v, v, v, storageType_volatile));
  EXPECT_FALSE(
      vacm.addNewAccessEntry("g", "", kUsm, kNoAuth, match_exact, OctetStr(name33), v, v, storageType_volatile));
  EXPECT_FALSE(vacm.addNewAccessEntry("g", "", kUsm, kNoAuth, match_exact, v, v, v, 0));
  EXPECT_TRUE(vacm.addNewAccessEntry("g", "", kAny, kNoAuth, match_exact, v, "", "", storageType_permanent));

  EXPECT_FALSE(vacm.addNewView("", Oidx("1.3"), "", view_included, storageType_volatile));
  EXPECT_FALSE(vacm.addNewView(v, Oidx("1.3"), "", 3, storageType_volatile));
  EXPECT_FALSE(vacm.addNewView(v, Oidx("1.3"), OctetStr(std::string(17, '\xff')), view_included, storageType_volatile));
  EXPECT_FALSE(vacm.addNewView(v, Oidx("1..3"), "", view_included, storageType_volatile));
  EXPECT_TRUE(vacm.addNewView(v, Oidx("1.3"), OctetStr(std::string(16, '\xff')), view_included, storageType_volatile));
}

// ---- choosing among access entries (RFC 3415 vacmAccessTable) ----

struct AccessEntry {
  const char* prefix;
  int model;
  int level;
  int match;
  const char* view;
};

struct SelectionCase {
  const char* what;
  std::vector<AccessEntry> entries;
  const char* context;
  int level;
  const char* expected_view;  // null: no entry applies
};

TEST(VacmAccessSelection, PrefersModelThenExactContextThenLongerPrefixThenLevel) {
  const SelectionCase cases[] = {
      {"the exact model beats any model",
       {{"", kAny, kNoAuth, match_exact, "any"}, {"", kUsm, kNoAuth, match_exact, "usm"}},
       "",
       kNoAuth,
       "usm"},
      {"any model applies alone",
       {{"", kAny, kNoAuth, match_exact, "any"}, {"", kV2c, kNoAuth, match_exact, "v2c"}},
       "",
       kNoAuth,
       "any"},
      {"the model decides before the context",
       {{"ctx", kAny, kNoAuth, match_exact, "exact-context"}, {"", kUsm, kNoAuth, match_prefix, "exact-model"}},
       "ctx",
       kNoAuth,
       "exact-model"},
      {"the context decides before the level",
       {{"", kUsm, kAuthPriv, match_prefix, "broad"}, {"ctx", kUsm, kNoAuth, match_exact, "exact"}},
       "ctx",
       kAuthPriv,
       "exact"},
      {"the longer prefix wins",
       {{"c", kUsm, kNoAuth, match_prefix, "short"}, {"ctx", kUsm, kNoAuth, match_prefix, "long"}},
       "ctxZ",
       kNoAuth,
       "long"},
      {"the higher level wins among equals",
       {{"", kUsm, kNoAuth, match_exact, "low"}, {"", kUsm, kAuthNoPriv, match_exact, "mid"}},
       "",
       kAuthPriv,
       "mid"},
      {"a level above the request's is passed over",
       {{"", kUsm, kNoAuth, match_exact, "low"}, {"", kUsm, kAuthPriv, match_exact, "high"}},
       "",
       kAuthNoPriv,
       "low"},
      {"an exact entry needs the whole context",
       {{"ctx", kUsm, kNoAuth, match_exact, "exact"}},
       "ctxZ",
       kNoAuth,
       nullptr},
      {"a prefix longer than the context does not match",
       {{"ctxA", kUsm, kNoAuth, match_prefix, "p"}},
       "ctx",
       kNoAuth,
       nullptr},
      {"the empty prefix matches every context", {{"", kUsm, kNoAuth, match_prefix, "all"}}, "ctxZ", kNoAuth, "all"},
  };
  for (const SelectionCase& c : cases) {
    Mib mib;
    Vacm vacm(mib);
    vacm.addNewContext("");
    vacm.addNewContext("ctx");
    vacm.addNewContext("ctxZ");
    vacm.addNewGroup(kUsm, "user", "group", storageType_volatile);
    for (const AccessEntry& e : c.entries) {
      ASSERT_TRUE(
          vacm.addNewAccessEntry("group", e.prefix, e.model, e.level, e.match, e.view, "", "", storageType_volatile))
          << c.what;
      vacm.addNewView(e.view, Oidx("1"), "", view_included, storageType_volatile);
    }
    OctetStr view;
    const VacmResult result = vacm.getViewName(kUsm, "user", c.level, mibView_read, c.context, view);
    if (c.expected_view == nullptr) {
      EXPECT_EQ(result, VACM_noAccessEntry) << c.what;
    } else {
      EXPECT_EQ(result, VACM_accessAllowed) << c.what;
      EXPECT_EQ(view, OctetStr(c.expected_view)) << c.what;
    }
  }
}

TEST(VacmAccessSelection, EachOperationUsesItsOwnView) {
  Mib mib;
  Vacm vacm(mib);
  vacm.addNewContext("");
  vacm.addNewGroup(kUsm, "user", "group", storageType_volatile);
  vacm.addNewAccessEntry("group", "", kUsm, kNoAuth, match_exact, "r", "w", "", storageType_volatile);
  vacm.addNewView("r", Oidx("1.3.6.1.2"), "", view_included, storageType_volatile);
  vacm.addNewView("w", Oidx("1.3.6.1.2.1.1"), "", view_included, storageType_volatile);
  const struct {
    VacmViewType type;
    const char* oid;
    VacmResult expected;
  } cases[] = {
      {mibView_read, "1.3.6.1.2.1.2", VACM_accessAllowed},
      {mibView_write, "1.3.6.1.2.1.2", VACM_notInView},
      {mibView_write, "1.3.6.1.2.1.1.5.0", VACM_accessAllowed},
      {mibView_notify, "1.3.6.1.2.1.1.5.0", VACM_noSuchView},  // empty notify view
  };
  for (const auto& c : cases) EXPECT_EQ(decide(vacm, kUsm, "user", kNoAuth, c.type, "", c.oid), c.expected) << c.oid;
}

// ---- view tree families (RFC 3415 vacmViewTreeFamilyTable) ----

struct Family {
  const char* subtree;
  std::string mask;
  int type;
};

struct ViewCase {
  const char* what;
  std::vector<Family> families;
  const char* oid;
  VacmResult expected;
};

TEST(VacmViewFamilies, MasksAndTheMostSpecificFamilyDecide) {
  const std::string none;
  // 1.3.6.1.2.1.2.2.1.1 is ten sub-identifiers; bit 9 off leaves the column free.
  const std::string any_column("\xff\xbf", 2);
  // Bit 7 off, and the mask ends there: later sub-identifiers must match.
  const std::string short_mask("\xfe", 1);
  // Bit 4 off: the fifth sub-identifier is free.
  const std::string fifth_free("\xf7", 1);
  const ViewCase cases[] = {
      {"a masked column matches any column",
       {{"1.3.6.1.2.1.2.2.1.1", any_column, view_included}},
       "1.3.6.1.2.1.2.2.1.5.3",
       VACM_accessAllowed},
      {"a masked family still needs the rest",
       {{"1.3.6.1.2.1.2.2.1.1", any_column, view_included}},
       "1.3.6.1.2.1.2.2.2.1.3",
       VACM_notInView},
      {"a short mask frees only its zero bits",
       {{"1.3.6.1.2.1.2.2.1.1", short_mask, view_included}},
       "1.3.6.1.2.1.2.9.1.1.4",
       VACM_accessAllowed},
      {"a short mask is extended with ones",
       {{"1.3.6.1.2.1.2.2.1.1", short_mask, view_included}},
       "1.3.6.1.2.1.2.2.1.7.4",
       VACM_notInView},
      {"an OID shorter than the subtree is not covered",
       {{"1.3.6.1.2.1.2.2.1.1", any_column, view_included}},
       "1.3.6.1.2.1.2.2.1",
       VACM_notInView},
      {"an excluded inner family wins",
       {{"1.3.6.1.2", none, view_included}, {"1.3.6.1.2.1.1", none, view_excluded}},
       "1.3.6.1.2.1.1.5.0",
       VACM_notInView},
      {"beside an excluded inner family",
       {{"1.3.6.1.2", none, view_included}, {"1.3.6.1.2.1.1", none, view_excluded}},
       "1.3.6.1.2.1.2.1.0",
       VACM_accessAllowed},
      {"an included inner family wins",
       {{"1.3.6.1.2.1.1.5", none, view_included}, {"1.3.6.1", none, view_excluded}},
       "1.3.6.1.2.1.1.5.0",
       VACM_accessAllowed},
      {"only excluded families cover it", {{"1.3.6.1", none, view_excluded}}, "1.3.6.1.2.1.1.5.0", VACM_notInView},
      {"of two equally long families the greater decides (excluded)",
       {{"1.3.6.1.2.1", fifth_free, view_included}, {"1.3.6.1.4.1", fifth_free, view_excluded}},
       "1.3.6.1.9.1.7",
       VACM_notInView},
      {"of two equally long families the greater decides (included)",
       {{"1.3.6.1.2.1", fifth_free, view_excluded}, {"1.3.6.1.4.1", fifth_free, view_included}},
       "1.3.6.1.9.1.7",
       VACM_accessAllowed},
      {"the longer family beats the greater one",
       {{"1.3.6.1.4", none, view_excluded}, {"1.3.6.1.2.1", fifth_free, view_included}},
       "1.3.6.1.4.1.7",
       VACM_accessAllowed},
      {"an all-zero mask matches every OID as long",
       {{"1.3.6", std::string("\x00", 1), view_included}},
       "9.9.9",
       VACM_accessAllowed},
      {"the empty subtree covers everything", {{"", none, view_included}}, "0.0", VACM_accessAllowed},
  };
  for (const ViewCase& c : cases) {
    Mib mib;
    Vacm vacm(mib);
    for (const Family& f : c.families)
      ASSERT_TRUE(vacm.addNewView("view", Oidx(f.subtree), OctetStr(f.mask), f.type, storageType_volatile)) << c.what;
    EXPECT_EQ(vacm.isInMibView("view", Oid(c.oid)), c.expected) << c.what;
  }
}

// ---- the tables as MIB objects ----

using hp_test::ask;

TEST_F(AgentVacm, RegistersItsTablesAndContextCountersWithTheMib) {
  // vacmAccessReadViewName of ("admin", "", USM, authPriv).
  const Pdu read_view = ask(mib, sNMP_PDU_GET, "1.3.6.1.6.3.16.1.4.1.5.5.97.100.109.105.110.0.3.3");
  ASSERT_EQ(read_view.vbs.size(), 1u);
  EXPECT_TRUE(read_view.vbs[0].get_value().equals(OctetStr("commonView")));

  // vacmViewTreeFamilyType of ("commonView", 1.3.6.1.4).
  const Pdu type = ask(mib, sNMP_PDU_GET, "1.3.6.1.6.3.16.1.5.2.1.4.10.99.111.109.109.111.110.86.105.101.119.5.1.3.6.1.4");
  EXPECT_TRUE(type.vbs[0].get_value().equals(SnmpInt32(view_included)));

  // The first row of the first table: the default context "".
  const Pdu first = ask(mib, sNMP_PDU_GETNEXT, "1.3.6.1.6.3.16");
  EXPECT_EQ(first.vbs[0].get_oid(), Oid("1.3.6.1.6.3.16.1.1.1.1.0"));
  EXPECT_TRUE(first.vbs[0].get_value().equals(OctetStr("")));

  // No manager changes access rights through the tables.
  EXPECT_EQ(
      ask(mib, sNMP_PDU_SET, "1.3.6.1.6.3.16.1.4.1.5.5.97.100.109.105.110.0.3.3", OctetStr("v")).error_status,
      SNMP_ERROR_NOT_WRITEABLE);

  // A row added later shows at the next look.
  vacm.addNewContext("late");
  const Pdu late = ask(mib, sNMP_PDU_GET, "1.3.6.1.6.3.16.1.1.1.1.4.108.97.116.101");
  EXPECT_TRUE(late.vbs[0].get_value().equals(OctetStr("late")));

  SnmpCounters& counters = SnmpCounters::instance();
  const std::uint32_t unknown = counters.unknownContexts.fetch_add(3) + 3;
  const Pdu counter = ask(mib, sNMP_PDU_GET, "1.3.6.1.6.3.12.1.5.0");
  EXPECT_TRUE(counter.vbs[0].get_value().equals(Counter32(unknown)));
  EXPECT_TRUE(ask(mib, sNMP_PDU_GET, "1.3.6.1.6.3.12.1.4.0")
                  .vbs[0]
                  .get_value()
                  .equals(Counter32(counters.unavailableContexts.load())));
}

TEST(VacmLifetime, TheVacmAndTheMibMayGoInEitherOrder) {
  {
    auto* mib = new Mib;
    auto* vacm = new Vacm(*mib);
    configure_agent(*vacm);
    delete mib;
    EXPECT_EQ(decide(*vacm, kV2c, kCommunity, kNoAuth, mibView_read, "", "1.3.6.1.2.1"), VACM_accessAllowed);
    delete vacm;
  }
  {
    auto* mib = new Mib;
    auto* vacm = new Vacm(*mib);
    configure_agent(*vacm);
    delete vacm;
    EXPECT_TRUE(
        ask(*mib, sNMP_PDU_GET, "1.3.6.1.6.3.16.1.1.1.1.5.111.116.104.101.114").vbs[0].get_value().equals(OctetStr("other")));
    delete mib;
  }
}

// Readers check views while the set-up adds rows (run under ThreadSanitizer).
TEST(VacmConcurrency, ReadersAndAWriterShareTheTables) {
  Mib mib;
  Vacm vacm(mib);
  configure_agent(vacm);
  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (decide(vacm, kV2c, kCommunity, kNoAuth, mibView_read, "", "1.3.6.1.4.1.60000.1") != VACM_accessAllowed)
          ++wrong;
        if (vacm.isInMibView("commonView", Oid("1.3.6.1.6.3")) != VACM_notInView) ++wrong;
      }
    });
  }
  for (std::uint32_t n = 0; n < 200; ++n) {
    Oidx subtree("1.3.6.1.3");
    subtree += n;
    vacm.addNewView("commonView", subtree, "", view_included, storageType_volatile);
    vacm.addNewContext(OctetStr(std::to_string(n)));
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(vacm.isInMibView("commonView", Oid("1.3.6.1.3.199.1")), VACM_accessAllowed);
}

}  // namespace
}  // namespace Agentpp
