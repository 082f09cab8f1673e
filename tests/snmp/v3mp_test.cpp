/*
 * Tests for the SNMPv3 message processing model `v3MP` and its USM. They feed it encoded manager
 * requests and check three things: what `process_message` accepts, what it counts and reports or
 * drops, and how `encode_response` and `encode_report` secure outgoing messages. The `V3mpTest`
 * fixture builds one model per test with three users and the localized keys a manager would hold.
 * `ManagerMessage` values are changed, then encoded with the `v3_test` helpers and passed through
 * `process`, which refills `request_` and `reply_`. `V3mpHostileTest` drives a table of bad
 * requests, each naming the counter it must raise by one and the usmStats or framework OID of the
 * Report, if any.
 */
#include "snmp/v3mp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "snmp/usm.h"
#include "v3_manager.h"

namespace Snmp_pp {
namespace {

using v3_test::ManagerMessage;
using v3_test::Reply;
using v3_test::decode_reply;
using v3_test::encode;
using v3_test::get_pdu;
using v3_test::test_engine_id;
using v3_test::text;

// The only variable binding of every request the fixture builds; tests compare the decoded varbind
// OID against it.
const char* const kSysDescr = "1.3.6.1.2.1.1.1.0";

// The engine time counts whole seconds from the model's creation, so it is at
// most the whole seconds the test's clock has seen since then, plus the one
// the two clocks' readings may straddle.
int most_engine_time_since(std::chrono::steady_clock::time_point created) {
  // Truncating both to whole seconds can lose almost a second on each side. Example: created at
  // 10.9 s on the test clock and read at 13.1 s gives a 2.2 s difference, cast down to 2. The
  // model may already count 3, hence the + 1.
  return static_cast<int>(
             std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - created).count()) +
         1;
}

// Fixture holding one model plus the keys needed to build requests for its users and to check
// their replies; each test gets a fresh instance and so a fresh model.
class V3mpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    // Taken before the model exists, so the engine-time bound from `most_engine_time_since` can
    // only be loose, never too tight.
    created_ = std::chrono::steady_clock::now();
    // The engine is created with boots 1, which the reports and responses below are expected to
    // carry back; `status` is the only failure signal from the constructor.
    model_ = std::make_unique<v3MP>(engine_id_, 1, status);
    ASSERT_EQ(status, SNMPv3_MP_OK);
    // Users are added through the model's own USM, so the same counters and user table serve
    // `process_message`.
    USM& usm = *model_->get_usm();
    // guest has empty passphrases and serves as the noAuthNoPriv user.
    ASSERT_EQ(usm.add_user(text("guest"), text("guest"), 1, 1, text(""), text(""), engine_id_), UsmAddStatus::ok);
    // admin has both an authentication and a privacy passphrase, so it may use any of the three
    // levels.
    ASSERT_EQ(usm.add_user(text("admin"), text("admin"), 3, 2, text("maplesyrup"), text("maplesyrup2"), engine_id_),
              UsmAddStatus::ok);
    // md5user has only an authentication passphrase; the hostile table shows authPriv for it is
    // refused as an unsupported level.
    ASSERT_EQ(usm.add_user(text("md5user"), text("md5user"), 2, 1, text("maplesyrup"), text(""), engine_id_),
              UsmAddStatus::ok);
    // Keys are localized to `engine_id_` the same way the agent side must, so digests and
    // ciphertexts the test encoder makes with them verify on the model's side.
    ASSERT_TRUE(usm_localized_key(UsmHash::sha1, text("maplesyrup"), engine_id_, admin_auth_));
    ASSERT_TRUE(usm_localized_key(UsmHash::sha1, text("maplesyrup2"), engine_id_, admin_priv_));
    ASSERT_TRUE(usm_localized_key(UsmHash::md5, text("maplesyrup"), engine_id_, md5_auth_));
  }

  // Base request: a Get of `kSysDescr` with request-id 1001 for this engine at boots 1. `flags`
  // keeps its default, which the accepted cases show as reportable noAuthNoPriv.
  ManagerMessage guest_get() const {
    ManagerMessage m;
    m.engine_id = engine_id_;
    m.engine_boots = 1;
    m.user_name = text("guest");
    m.context_engine_id = engine_id_;
    m.pdu = get_pdu(1001, kSysDescr);
    return m;
  }

  // `security_level` follows the 1/2/3 scale of `V3Request::security_level`; 1 leaves guest's
  // flags and keys untouched.
  ManagerMessage admin_get(int security_level) const {
    ManagerMessage m = guest_get();
    m.user_name = text("admin");
    m.pdu.request_id = 2002;
    // 0x05 sets authentication plus the reportable bit (0x04). Level 3 enters both branches: it
    // keeps `auth_key` from here and has its flags overwritten to 0x07 below.
    if (security_level >= 2) {
      m.auth_key = &admin_auth_;
      m.flags = {0x05};
    }
    if (security_level == 3) {
      m.priv_key = &admin_priv_;
      m.flags = {0x07};
    }
    return m;
  }

  // `request_` is reset so nothing from an earlier case can satisfy a later check. `reply_` is
  // passed as it stands, so the `reply_.empty()` checks also show that `process_message` leaves no
  // earlier reply behind.
  v3MP::Outcome process(const std::vector<unsigned char>& message) {
    request_ = V3Request();
    return model_->process_message(message.data(), message.size(), request_, reply_);
  }

  // Decodes `reply_` with admin's keys, so digest and decryption of replies addressed to admin can
  // be checked.
  Reply admin_reply() const { return decode_reply(reply_, &admin_auth_, &admin_priv_); }

  // Initialized before `SetUp` runs, so `SetUp` can hand it to the constructor and to key
  // localization.
  const OctetStr engine_id_ = test_engine_id();
  std::unique_ptr<v3MP> model_;
  std::chrono::steady_clock::time_point created_;
  UsmSecret admin_auth_, admin_priv_, md5_auth_;
  V3Request request_;
  std::vector<unsigned char> reply_;
};

// ---------------------------------------------------------------- accepted

TEST_F(V3mpTest, AcceptsEachLevelWithTheUsersKeys) {
  // The MD5 user's case is built apart because it changes the hash, the key and the flags of the
  // base request.
  ManagerMessage md5 = guest_get();
  md5.user_name = text("md5user");
  md5.hash = UsmHash::md5;
  md5.auth_key = &md5_auth_;
  md5.flags = {0x05};
  const struct {
    const char* what;
    ManagerMessage message;
    int level;
  } cases[] = {
      {"guest noAuthNoPriv", guest_get(), 1},
      {"admin noAuthNoPriv (below its own level)", admin_get(1), 1},
      {"admin authNoPriv", admin_get(2), 2},
      {"admin authPriv", admin_get(3), 3},
      {"HMAC-MD5 user authNoPriv", md5, 2},
  };
  // Every case goes through the same fixture model, so the cases also show that an accepted
  // request leaves nothing that spoils the next one.
  for (const auto& c : cases) {
    ASSERT_EQ(process(encode(c.message)), v3MP::Outcome::accepted) << c.what;
    EXPECT_TRUE(reply_.empty()) << c.what;
    EXPECT_EQ(request_.security_level, c.level) << c.what;
    EXPECT_EQ(request_.security_name, c.message.user_name) << c.what;
    // No case sets `msg_id`, so 4711 is the msgID every encoded message carries unless changed.
    EXPECT_EQ(request_.msg_id, 4711) << c.what;
    // Likewise the default msgMaxSize the encoder writes, and the limit reused in the outgoing
    // tests.
    EXPECT_EQ(request_.msg_max_size, 65507) << c.what;
    EXPECT_TRUE(request_.reportable) << c.what;
    EXPECT_EQ(request_.pdu.type, sNMP_PDU_GET) << c.what;
    EXPECT_EQ(request_.pdu.request_id, c.message.pdu.request_id) << c.what;
    ASSERT_EQ(request_.pdu.vbs.size(), 1u) << c.what;
    EXPECT_EQ(request_.pdu.vbs[0].get_oid(), Oid(kSysDescr)) << c.what;
    EXPECT_EQ(request_.context_engine_id, engine_id_) << c.what;
    // Accepted requests keep security state for encoding the response later, as
    // `ResponseIsSecuredAtTheRequestsLevel` relies on.
    EXPECT_NE(request_.security, nullptr) << c.what;
  }
}

// An empty contextEngineID is taken as the local engine's, while the context name still passes
// through unchanged.
TEST_F(V3mpTest, EmptyContextEngineIdCountsAsOurs) {
  ManagerMessage m = admin_get(3);
  m.context_engine_id = text("");
  m.context_name = text("other");
  ASSERT_EQ(process(encode(m)), v3MP::Outcome::accepted);
  EXPECT_EQ(request_.context_name, text("other"));
}

// The model was just created, so its engine time is near 0. A claimed time of 150 is at the edge
// of the window that the hostile case with 200 falls outside.
TEST_F(V3mpTest, TimeWithin150SecondsIsAccepted) {
  ManagerMessage m = admin_get(2);
  m.engine_time = 150;
  EXPECT_EQ(process(encode(m)), v3MP::Outcome::accepted);
}

// ---------------------------------------------------------------- refused

using CounterOf = std::function<std::uint32_t(v3MP&)>;

// Returns a reader of one atomic USM counter through a pointer to member. Each call loads the
// current value, so the same `CounterOf` reads before and after processing.
CounterOf usm_stat(std::atomic<std::uint32_t> UsmStatsCounters::*member) {
  return [member](v3MP& model) { return (model.get_usm()->stats().*member).load(); };
}

// Same as `usm_stat` for the message dispatcher's counters.
CounterOf mpd_stat(std::atomic<std::uint32_t> V3MpdCounters::*member) {
  return [member](v3MP& model) { return (model.get_mpd_counters().*member).load(); };
}

// Needed because `HostileCase::build` takes the test class, which is defined after the struct.
class V3mpHostileTest;

// One refused request: how to build it from the fixture, which counter must grow by exactly one,
// and the OID of the single Report varbind expected back.
struct HostileCase {
  const char* what;
  std::function<std::vector<unsigned char>(const V3mpHostileTest&)> build;
  CounterOf counter;
  const char* report_oid;  // null: dropped without a reply
};

// Taken by value so the caller's message is untouched; dropping the last octet leaves the outer
// BER length claiming more than is there.
std::vector<unsigned char> with_tail_cut(std::vector<unsigned char> message) {
  message.pop_back();
  return message;
}

// A zero octet after the complete message, so the outer length no longer covers the whole
// datagram.
std::vector<unsigned char> with_trailing_octet(std::vector<unsigned char> message) {
  message.push_back(0);
  return message;
}

class V3mpHostileTest : public V3mpTest {
 protected:
  using Change = std::function<void(ManagerMessage&)>;

  // A valid request of admin at level or of guest, changed before encoding.
  static std::vector<unsigned char> admin(const V3mpHostileTest& t, int level, const Change& change) {
    // Built from the fixture's state, because the keys and engine ID live in the test object that
    // the table is built before.
    ManagerMessage m = t.admin_get(level);
    change(m);
    return encode(m);
  }
  static std::vector<unsigned char> guest(const V3mpHostileTest& t, const Change& change) {
    ManagerMessage m = t.guest_get();
    change(m);
    return encode(m);
  }
  static std::vector<HostileCase> cases();
};

// Each entry is evaluated against the model afresh in the test loop. The order does not matter
// because each case reads its own counter just before processing.
std::vector<HostileCase> V3mpHostileTest::cases() {
  const auto asn = mpd_stat(&V3MpdCounters::snmpInASNParseErrs);
  const auto invalid = mpd_stat(&V3MpdCounters::snmpInvalidMsgs);
  const auto model = mpd_stat(&V3MpdCounters::snmpUnknownSecurityModels);
  const auto handlers = mpd_stat(&V3MpdCounters::snmpUnknownPDUHandlers);
  // Instance OIDs of the usmStats counters that the Report must carry for each USM refusal.
  const char* const kUnsupportedSecLevels = "1.3.6.1.6.3.15.1.1.1.0";
  const char* const kNotInTimeWindows = "1.3.6.1.6.3.15.1.1.2.0";
  const char* const kUnknownUserNames = "1.3.6.1.6.3.15.1.1.3.0";
  const char* const kUnknownEngineIds = "1.3.6.1.6.3.15.1.1.4.0";
  const char* const kWrongDigests = "1.3.6.1.6.3.15.1.1.5.0";
  const char* const kDecryptionErrors = "1.3.6.1.6.3.15.1.1.6.0";
  // Framework counter for a request no PDU handler takes, reported only when the context engine ID
  // is foreign.
  const char* const kUnknownPduHandlers = "1.3.6.1.6.3.11.2.1.3.0";
  // Used where a case needs the valid message itself and changes it after encoding.
  const auto none = [](ManagerMessage&) {};
  return {
      {"message cut short", [=](const V3mpHostileTest& t) { return with_tail_cut(admin(t, 3, none)); }, asn, nullptr},
      {"octet after the message", [=](const V3mpHostileTest& t) { return with_trailing_octet(admin(t, 3, none)); }, asn,
       nullptr},
      {"not BER at all", [](const V3mpHostileTest&) { return std::vector<unsigned char>{0xFF, 0x00, 0x30}; }, asn, nullptr},
      {"empty datagram", [](const V3mpHostileTest&) { return std::vector<unsigned char>{}; }, asn, nullptr},
      {"negative msgID", [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.msg_id = -1; }); }, asn,
       nullptr},
      {"msgData neither SEQUENCE nor OCTET STRING",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.raw_msg_data = {0x02, 0x01, 0x00}; }); },
       asn, nullptr},
      {"msgFlags of two octets",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.flags = {0x04, 0x00}; }); }, invalid,
       nullptr},
      {"msgFlags empty", [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.flags = {}; }); },
       invalid, nullptr},
      {"privacy without authentication",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.flags = {0x06}; }); }, invalid, nullptr},
      {"msgMaxSize 483", [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.msg_max_size = 483; }); },
       invalid, nullptr},
      {"security model 2 (not USM)",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.security_model = 2; }); }, model, nullptr},
      {"user name of 33 octets",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.user_name = text(std::string(33, 'u')); }); },
       asn, nullptr},
      {"negative engine time",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.engine_time = -5; }); }, asn, nullptr},
      {"plaintext ScopedPDU that is no ScopedPDU",
       [=](const V3mpHostileTest& t) {
         // msgData that is a SEQUENCE, and so taken as a plaintext ScopedPDU, but not one the
         // model can decode.
         return guest(t, [](ManagerMessage& m) { m.raw_msg_data = {0x30, 0x03, 0x04, 0x01, 0x41}; });
       },
       asn, nullptr},
      {"empty engine ID (discovery)",
       [=](const V3mpHostileTest& t) {
         // Discovery is reported, not dropped: an empty engine ID with an empty user and no
         // varbinds raises unknownEngineIDs.
         return guest(t, [](ManagerMessage& m) {
           m.engine_id = text("");
           m.user_name = text("");
           m.pdu.vbs.clear();
         });
       },
       usm_stat(&UsmStatsCounters::unknownEngineIDs), kUnknownEngineIds},
      {"another engine's ID",
       [=](const V3mpHostileTest& t) { return admin(t, 2, [](ManagerMessage& m) { m.engine_id = text("\x80\x00\x00\x01\x04other"); }); },
       usm_stat(&UsmStatsCounters::unknownEngineIDs), kUnknownEngineIds},
      {"unknown user",
       [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.user_name = text("mallory"); }); },
       usm_stat(&UsmStatsCounters::unknownUserNames), kUnknownUserNames},
      {"guest at authNoPriv",
       [=](const V3mpHostileTest& t) {
         // Twelve zero octets give the authentication parameters a plausible length, so the
         // refusal comes from guest's missing key, not from the digest field.
         return guest(t, [](ManagerMessage& m) {
           m.flags = {0x05};
           m.auth_params.assign(12, 0);
         });
       },
       usm_stat(&UsmStatsCounters::unsupportedSecLevels), kUnsupportedSecLevels},
      {"HMAC-MD5 user at authPriv",
       [=](const V3mpHostileTest& t) { return admin(t, 3, [](ManagerMessage& m) { m.user_name = text("md5user"); }); },
       usm_stat(&UsmStatsCounters::unsupportedSecLevels), kUnsupportedSecLevels},
      {"wrong digest",
       [=](const V3mpHostileTest& t) {
         // Flipping the top bit of the first digest octet leaves the message well formed but fails
         // verification.
         std::vector<unsigned char> message = admin(t, 2, [](ManagerMessage&) {});
         message[v3_test::auth_params_offset(message)] ^= 0x80;
         return message;
       },
       usm_stat(&UsmStatsCounters::wrongDigests), kWrongDigests},
      {"digest of the wrong key",
       [=](const V3mpHostileTest& t) { return admin(t, 3, [](ManagerMessage& m) { m.hash = UsmHash::md5; }); },
       usm_stat(&UsmStatsCounters::wrongDigests), kWrongDigests},
      {"authentication parameters of 11 octets",
       [=](const V3mpHostileTest& t) {
         // Authentication parameters one octet short are counted as a wrong digest, not as a parse
         // error.
         return admin(t, 1, [](ManagerMessage& m) {
           m.flags = {0x05};
           m.auth_params.assign(11, 0);
         });
       },
       usm_stat(&UsmStatsCounters::wrongDigests), kWrongDigests},
      {"engine time 200 s ahead",
       [=](const V3mpHostileTest& t) { return admin(t, 3, [](ManagerMessage& m) { m.engine_time = 200; }); },
       usm_stat(&UsmStatsCounters::notInTimeWindows), kNotInTimeWindows},
      {"boots 0 and time 0 (time synchronisation)",
       [=](const V3mpHostileTest& t) { return admin(t, 3, [](ManagerMessage& m) { m.engine_boots = 0; }); },
       usm_stat(&UsmStatsCounters::notInTimeWindows), kNotInTimeWindows},
      {"privacy parameters of 7 octets",
       [=](const V3mpHostileTest& t) {
         // The privacy parameters are 7 octets, while the valid cases use 8. msgData is an OCTET
         // STRING, so the fault lies in the parameters alone.
         return admin(t, 2, [](ManagerMessage& m) {
           m.flags = {0x07};
           m.priv_params.assign(7, 0);
           m.raw_msg_data = {0x04, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};
         });
       },
       usm_stat(&UsmStatsCounters::decryptionErrors), kDecryptionErrors},
      {"ciphertext of 13 octets",
       [=](const V3mpHostileTest& t) {
         // The salt is the 8 octets the valid cases use, so the refusal comes from the 13-octet
         // ciphertext alone.
         return admin(t, 2, [](ManagerMessage& m) {
           m.flags = {0x07};
           m.priv_params.assign(8, 0);
           m.raw_msg_data = {0x04, 0x0D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
         });
       },
       usm_stat(&UsmStatsCounters::decryptionErrors), kDecryptionErrors},
      {"plaintext ScopedPDU under the privacy flag",
       [=](const V3mpHostileTest& t) {
         // Level 2 leaves `priv_key` null, so the ScopedPDU is encoded in the clear while the
         // flags claim privacy.
         return admin(t, 2, [](ManagerMessage& m) {
           m.flags = {0x07};
           m.priv_params.assign(8, 0);
         });
       },
       usm_stat(&UsmStatsCounters::decryptionErrors), kDecryptionErrors},
      {"encrypted with the wrong privacy key",
       [=](const V3mpHostileTest& t) {
         // Digest and salt are right, so only decryption can fail, and it must be counted, not
         // reported as a parse error.
         ManagerMessage m = t.admin_get(3);
         m.priv_key = m.auth_key;  // a key of the same user, but not the privacy one
         return encode(m);
       },
       usm_stat(&UsmStatsCounters::decryptionErrors), kDecryptionErrors},
      {"contextEngineID of another engine",
       [=](const V3mpHostileTest& t) { return admin(t, 3, [](ManagerMessage& m) { m.context_engine_id = text("\x80\x00\x00\x01\x04x"); }); },
       handlers, kUnknownPduHandlers},
      {"Response PDU", [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.pdu.type = sNMP_PDU_RESPONSE; }); },
       handlers, nullptr},
      {"Report PDU", [=](const V3mpHostileTest& t) { return guest(t, [](ManagerMessage& m) { m.pdu.type = sNMP_PDU_REPORT; }); },
       handlers, nullptr},
      {"unknown user, not reportable",
       [=](const V3mpHostileTest& t) {
         // Clearing the reportable bit turns the same unknown-user case into a drop: the counter
         // still grows but no Report goes out.
         return guest(t, [](ManagerMessage& m) {
           m.user_name = text("mallory");
           m.flags = {0x00};
         });
       },
       usm_stat(&UsmStatsCounters::unknownUserNames), nullptr},
  };
}

// Cases share one model, so counters accumulate across the loop and each is read just before its
// own message.
TEST_F(V3mpHostileTest, EachIsCountedAndReportedOrDropped) {
  for (const HostileCase& c : cases()) {
    const std::vector<unsigned char> message = c.build(*this);
    // Read after building, so that building the message cannot touch the count.
    const std::uint32_t before = c.counter(*model_);
    const v3MP::Outcome outcome = process(message);
    EXPECT_EQ(c.counter(*model_), before + 1) << c.what;
    // A null OID means the request must neither produce a Report nor leave any bytes in `reply_`.
    if (c.report_oid == nullptr) {
      EXPECT_EQ(outcome, v3MP::Outcome::drop) << c.what;
      EXPECT_TRUE(reply_.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(outcome, v3MP::Outcome::report) << c.what;
    // Decoded with admin's keys; the later tests show which Reports carry authentication and which
    // do not.
    const Reply reply = admin_reply();
    ASSERT_TRUE(reply.decoded) << c.what;
    EXPECT_EQ(reply.pdu.type, sNMP_PDU_REPORT) << c.what;
    ASSERT_EQ(reply.pdu.vbs.size(), 1u) << c.what;
    EXPECT_EQ(reply.pdu.vbs[0].get_oid(), Oid(c.report_oid)) << c.what;
    ASSERT_EQ(reply.pdu.vbs[0].get_syntax(), sNMP_SYNTAX_CNTR32) << c.what;
    // The Report carries the counter value after this request's increment, not the one before.
    EXPECT_EQ(static_cast<const Counter32&>(reply.pdu.vbs[0].get_value()).value(), before + 1) << c.what;
    EXPECT_EQ(reply.msg_id, 4711) << c.what;
    // A Report must never ask for a Report back, so the reportable bit is always cleared.
    EXPECT_EQ(reply.flags & 0x04, 0) << c.what;
    EXPECT_EQ(reply.engine_id, engine_id_) << c.what;
    EXPECT_EQ(reply.engine_boots, 1) << c.what;
  }
}

// The manager knows nothing of the engine yet: no engine ID, boots 0, no user, no context engine
// and no varbinds.
TEST_F(V3mpTest, DiscoveryReportCarriesTheEngineAndTheRequestId) {
  ManagerMessage m = guest_get();
  m.engine_id = text("");
  m.engine_boots = 0;
  m.user_name = text("");
  m.context_engine_id = text("");
  m.pdu.vbs.clear();
  m.pdu.request_id = 31337;
  ASSERT_EQ(process(encode(m)), v3MP::Outcome::report);
  const Reply reply = decode_reply(reply_);
  ASSERT_TRUE(reply.decoded);
  // Discovery Reports go out unauthenticated and not reportable.
  EXPECT_EQ(reply.flags, 0x00);
  EXPECT_EQ(reply.security_model, 3);
  EXPECT_EQ(reply.engine_id, engine_id_);
  EXPECT_EQ(reply.engine_boots, 1);
  EXPECT_GE(reply.engine_time, 0);
  // The engine time is bounded from both sides, since the model was created at `created_`.
  EXPECT_LE(reply.engine_time, most_engine_time_since(created_));
  EXPECT_EQ(reply.user_name, text(""));
  EXPECT_TRUE(reply.auth_params.empty());
  EXPECT_TRUE(reply.priv_params.empty());
  EXPECT_EQ(reply.context_engine_id, engine_id_);
  // The request-id is echoed so a manager can match the Report to its request.
  EXPECT_EQ(reply.pdu.request_id, 31337);
}

// boots 0 is out of the time window, but the digest checks, so the Report is signed with admin's
// key at authNoPriv (0x01) to let the manager trust the boots and time it learns.
TEST_F(V3mpTest, TimeWindowReportIsAuthenticatedWithTheUsersKey) {
  ManagerMessage m = admin_get(3);
  m.engine_boots = 0;
  ASSERT_EQ(process(encode(m)), v3MP::Outcome::report);
  const Reply reply = admin_reply();
  ASSERT_TRUE(reply.decoded);
  EXPECT_EQ(reply.flags, 0x01);
  EXPECT_TRUE(reply.digest_ok);
  EXPECT_EQ(reply.user_name, text("admin"));
  EXPECT_EQ(reply.engine_boots, 1);
  EXPECT_LE(reply.engine_time, most_engine_time_since(created_));
  EXPECT_TRUE(reply.priv_params.empty());
  // The encrypted ScopedPDU is not decrypted after a time-window refusal, so the Report carries
  // request-id 0.
  EXPECT_EQ(reply.pdu.request_id, 0) << "the encrypted ScopedPDU was never read";
}

TEST_F(V3mpTest, UsmReportsOtherwiseGoOutUnauthenticatedWithTheRequestsUser) {
  ManagerMessage m = admin_get(2);
  // No key for the digest, so 12 octets of 0x11 stand in the digest field and verification fails
  // on the model's side.
  m.auth_key = nullptr;
  m.auth_params.assign(12, 0x11);
  ASSERT_EQ(process(encode(m)), v3MP::Outcome::report);
  // Decoded without keys, since this Report is expected to carry no authentication.
  const Reply reply = decode_reply(reply_);
  ASSERT_TRUE(reply.decoded);
  EXPECT_EQ(reply.flags, 0x00);
  EXPECT_TRUE(reply.auth_params.empty());
  EXPECT_EQ(reply.user_name, text("admin"));
  EXPECT_EQ(reply.pdu.request_id, 2002) << "a plaintext ScopedPDU gives its request-id";
}

// ---------------------------------------------------------------- outgoing

TEST_F(V3mpTest, ResponseIsSecuredAtTheRequestsLevel) {
  // An authPriv request, so the response must come back with authentication and privacy at the
  // same level.
  ASSERT_EQ(process(encode(admin_get(3))), v3MP::Outcome::accepted);
  Pdu response;
  response.type = sNMP_PDU_RESPONSE;
  response.request_id = request_.pdu.request_id;
  response.vbs.emplace_back(Oid(kSysDescr), OctetStr("hostprobe"));

  std::vector<unsigned char> first;
  std::vector<unsigned char> second;
  // Two encodings of the same response, to compare their salts below.
  ASSERT_TRUE(model_->encode_response(request_, response, 65507, first));
  ASSERT_TRUE(model_->encode_response(request_, response, 65507, second));
  const Reply reply = decode_reply(first, &admin_auth_, &admin_priv_);
  ASSERT_TRUE(reply.decoded);
  EXPECT_TRUE(reply.digest_ok);
  EXPECT_EQ(reply.flags, 0x03);
  EXPECT_EQ(reply.msg_id, 4711);
  EXPECT_EQ(reply.msg_max_size, 65507);
  EXPECT_EQ(reply.user_name, text("admin"));
  EXPECT_EQ(reply.engine_id, engine_id_);
  EXPECT_EQ(reply.context_engine_id, engine_id_);
  EXPECT_EQ(reply.pdu.type, sNMP_PDU_RESPONSE);
  EXPECT_EQ(reply.pdu.request_id, 2002);
  ASSERT_EQ(reply.pdu.vbs.size(), 1u);
  EXPECT_EQ(reply.pdu.vbs[0].get_value().get_printable(), "hostprobe");
  // `priv_params` are sent in the clear, so `second` can be decoded without keys just to read its
  // salt.
  EXPECT_NE(reply.priv_params, decode_reply(second).priv_params) << "every message needs its own salt";
}

TEST_F(V3mpTest, ResponseStaysWithinTheRequestsMsgMaxSizeAndTheCallersLimit) {
  ManagerMessage m = guest_get();
  // 484 is the smallest msgMaxSize accepted; the hostile case with 483 is refused.
  m.msg_max_size = 484;
  ASSERT_EQ(process(encode(m)), v3MP::Outcome::accepted);
  Pdu response;
  response.type = sNMP_PDU_RESPONSE;
  response.vbs.emplace_back(Oid(kSysDescr), OctetStr(std::string(300, 'x')));
  std::vector<unsigned char> out;
  // A 300-octet value fits within 484 octets, and the output stays within the request's limit.
  EXPECT_TRUE(model_->encode_response(request_, response, 65507, out));
  EXPECT_LE(out.size(), 484u);
  response.vbs[0].set_value(OctetStr(std::string(500, 'x')));
  // 500 octets cannot fit in 484, so encoding fails instead of sending an oversized message.
  EXPECT_FALSE(model_->encode_response(request_, response, 65507, out));
  response.vbs[0].set_value(OctetStr("short"));
  // The caller's own limit also applies: 60 octets is too small even for a short value, though the
  // request allowed 484.
  EXPECT_FALSE(model_->encode_response(request_, response, 60, out));
}

TEST_F(V3mpTest, FrameworkReportGoesAtTheRequestsLevel) {
  ASSERT_EQ(process(encode(admin_get(3))), v3MP::Outcome::accepted);
  std::vector<unsigned char> out;
  // A framework Report for an accepted request, with counter value 7, carried at the request's
  // level and request-id.
  ASSERT_TRUE(model_->encode_report(request_, Oid("1.3.6.1.6.3.12.1.5.0"), 7, out));
  const Reply reply = decode_reply(out, &admin_auth_, &admin_priv_);
  ASSERT_TRUE(reply.decoded);
  EXPECT_TRUE(reply.digest_ok);
  EXPECT_EQ(reply.flags, 0x03);
  EXPECT_EQ(reply.pdu.type, sNMP_PDU_REPORT);
  EXPECT_EQ(reply.pdu.request_id, 2002);
  ASSERT_EQ(reply.pdu.vbs.size(), 1u);
  EXPECT_EQ(reply.pdu.vbs[0].get_oid(), Oid("1.3.6.1.6.3.12.1.5.0"));
}

// `encode_response` is called from several threads on one request, and every salt it produces must
// be different.
TEST_F(V3mpTest, ConcurrentResponsesUseDistinctSalts) {
  ASSERT_EQ(process(encode(admin_get(3))), v3MP::Outcome::accepted);
  Pdu response;
  response.type = sNMP_PDU_RESPONSE;
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  // One list per thread, so pushing needs no lock; the lists are merged only after every join.
  std::vector<std::vector<std::vector<unsigned char>>> salts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::vector<unsigned char> out;
        // A failed encoding pushes nothing, so the count check below also catches failures.
        if (model_->encode_response(request_, response, 65507, out)) salts[t].push_back(decode_reply(out).priv_params);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::vector<unsigned char>> distinct;
  for (const auto& list : salts) distinct.insert(list.begin(), list.end());
  // Four threads times 25 encodings each must give 100 distinct salts.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
}

// ---------------------------------------------------------------- the model

TEST(V3mpModelTest, OnlyOneModelPerProcess) {
  // The model registers itself as the process-wide instance when its construction succeeds.
  int status = 0;
  auto first = std::make_unique<v3MP>(test_engine_id(), 1, status);
  ASSERT_EQ(status, SNMPv3_MP_OK);
  EXPECT_EQ(v3MP::instance(), first.get());
  {
    // Starts at OK so that the check shows the constructor itself reports the refusal.
    int second_status = SNMPv3_MP_OK;
    v3MP second(test_engine_id(), 1, second_status);
    EXPECT_NE(second_status, SNMPv3_MP_OK);
    EXPECT_EQ(v3MP::instance(), first.get());
  }
  // Destroying the refused second model must not unregister the first.
  EXPECT_EQ(v3MP::instance(), first.get()) << "deleting the refused model leaves the live one";
  first.reset();
  EXPECT_EQ(v3MP::instance(), nullptr);
  // Once the first is gone, a new model can register again.
  v3MP again(test_engine_id(), 1, status);
  EXPECT_EQ(status, SNMPv3_MP_OK);
}

TEST(V3mpModelTest, EngineIdMustHave5To32Octets) {
  // Lengths 0, 4 and 33 fall outside the accepted range; each is refused and none becomes the
  // instance.
  for (std::size_t length : {0u, 4u, 33u}) {
    int status = SNMPv3_MP_OK;
    v3MP model(OctetStr(std::string(length, '\x80')), 1, status);
    EXPECT_NE(status, SNMPv3_MP_OK) << length;
    EXPECT_EQ(v3MP::instance(), nullptr);
  }
  // The two bounds themselves, 5 and 32, are accepted.
  for (std::size_t length : {5u, 32u}) {
    int status = 0;
    v3MP model(OctetStr(std::string(length, '\x80')), 1, status);
    EXPECT_EQ(status, SNMPv3_MP_OK) << length;
  }
}

TEST(V3mpModelTest, EngineTimeStartsAtZeroAndBootsAreAsGiven) {
  int status = 0;
  const auto created = std::chrono::steady_clock::now();
  v3MP model(test_engine_id(), 1, status);
  // Engine time starts at zero with the model, so the bound from the moment before construction
  // holds.
  EXPECT_LE(model.get_engine_time(), most_engine_time_since(created));
  EXPECT_EQ(model.get_engine_boots(), 1u);
  EXPECT_EQ(model.get_local_engine_id(), test_engine_id());
}

// Requests sent by Net-SNMP's snmpget to engine 80 00 EA 60 04 "4700@probe"
// without discovery, so they carry boots 0 and time 0.
const unsigned char kNetSnmpAuthPrivGet[] = {
    0x30, 0x81, 0x8a, 0x02, 0x01, 0x03, 0x30, 0x11, 0x02, 0x04, 0x03, 0x24, 0xf6, 0xda, 0x02, 0x03, 0x00, 0xff,
    0xe3, 0x04, 0x01, 0x07, 0x02, 0x01, 0x03, 0x04, 0x38, 0x30, 0x36, 0x04, 0x0f, 0x80, 0x00, 0xea, 0x60, 0x04,
    0x34, 0x37, 0x30, 0x30, 0x40, 0x70, 0x72, 0x6f, 0x62, 0x65, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x04, 0x05,
    0x61, 0x64, 0x6d, 0x69, 0x6e, 0x04, 0x0c, 0x13, 0x6e, 0x2b, 0x40, 0x2f, 0x32, 0x0e, 0x14, 0xef, 0x7c, 0x59,
    0x18, 0x04, 0x08, 0x00, 0x00, 0x00, 0x01, 0xc5, 0x3c, 0xff, 0x34, 0x04, 0x38, 0x81, 0x54, 0xc3, 0xe9, 0x42,
    0x5f, 0xbf, 0xa1, 0x34, 0xdf, 0xf5, 0xf5, 0xdf, 0x4f, 0xe1, 0xa3, 0xfe, 0xbc, 0x69, 0x67, 0x6b, 0x9b, 0x93,
    0x3e, 0x43, 0x72, 0x30, 0x8a, 0x52, 0xa5, 0x6c, 0x29, 0x76, 0x0f, 0x48, 0xf9, 0xe9, 0x0e, 0x7f, 0x44, 0x05,
    0x86, 0x2a, 0x76, 0xd7, 0xab, 0x02, 0x5f, 0x65, 0xdb, 0x05, 0x80, 0x14, 0xae, 0x6d, 0x7f};

// A request captured from another implementation checks that decoding, digest and decryption agree
// with it.
TEST(V3mpModelTest, DecodesARequestOfNetSnmp) {
  int status = 0;
  // boots 0 here, so the captured request's boots 0 and time 0 fall within the time window.
  v3MP model(test_engine_id(), 0, status);
  ASSERT_EQ(status, SNMPv3_MP_OK);
  // Same user and passphrases as the fixture's admin, localized to the same engine ID the capture
  // was sent to.
  ASSERT_EQ(model.get_usm()->add_user(text("admin"), text("admin"), 3, 2, text("maplesyrup"), text("maplesyrup2"),
                                      test_engine_id()),
            UsmAddStatus::ok);
  V3Request request;
  std::vector<unsigned char> reply;
  ASSERT_EQ(model.process_message(kNetSnmpAuthPrivGet, sizeof kNetSnmpAuthPrivGet, request, reply),
            v3MP::Outcome::accepted);
  EXPECT_EQ(request.security_level, 3);
  // The msgID stored in the capture, read back from the decoded header.
  EXPECT_EQ(request.msg_id, 0x0324f6da);
  EXPECT_EQ(request.msg_max_size, 65507);
  EXPECT_EQ(request.pdu.type, sNMP_PDU_GET);
  ASSERT_EQ(request.pdu.vbs.size(), 1u);
  EXPECT_EQ(request.pdu.vbs[0].get_oid(), Oid(kSysDescr));
}

}  // namespace
}  // namespace Snmp_pp
