#include "snmp/usm.h"

#include <gtest/gtest.h>

#include <string>

#include "v3_manager.h"

namespace Snmp_pp {
namespace {

using v3_test::test_engine_id;
using v3_test::text;

class UsmTest : public ::testing::Test {
 protected:
  UsmAddStatus add(const char* name, int auth, int priv, const char* auth_pass, const char* priv_pass) {
    return usm_.add_user(text(name), text(name), auth, priv, text(auth_pass), text(priv_pass), test_engine_id());
  }

  USM usm_{test_engine_id()};
};

TEST_F(UsmTest, RefusesUsersThatCannotWork) {
  const struct {
    const char* what;
    const char* name;
    int auth;
    int priv;
    const char* auth_pass;
    const char* priv_pass;
    UsmAddStatus expected;
  } cases[] = {
      {"empty authentication pass phrase", "admin", 3, 2, "", "maplesyrup", UsmAddStatus::empty_auth_pass_phrase},
      {"empty privacy pass phrase", "admin", 3, 2, "maplesyrup", "", UsmAddStatus::empty_priv_pass_phrase},
      {"privacy without authentication", "admin", 1, 2, "", "maplesyrup", UsmAddStatus::priv_without_auth},
      {"triple-DES, not built", "admin", 3, 3, "maplesyrup", "maplesyrup", UsmAddStatus::unsupported_priv_protocol},
      {"authentication protocol 4", "admin", 4, 1, "maplesyrup", "", UsmAddStatus::unsupported_auth_protocol},
      {"authentication protocol 0", "admin", 0, 1, "", "", UsmAddStatus::unsupported_auth_protocol},
      {"empty user name", "", 1, 1, "", "", UsmAddStatus::bad_user_name},
      {"user name of 33 octets", "abcdefghijklmnopqrstuvwxyz0123456", 1, 1, "", "", UsmAddStatus::bad_user_name},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add(c.name, c.auth, c.priv, c.auth_pass, c.priv_pass), c.expected) << c.what;
    EXPECT_EQ(usm_.find_user(test_engine_id(), text(c.name)), nullptr) << c.what;
    EXPECT_STRNE(usm_add_status_text(c.expected), "") << c.what;
  }
  EXPECT_EQ(usm_.user_count(), 0u);
}

TEST_F(UsmTest, KeepsKeysLocalizedAtAddTime) {
  ASSERT_EQ(add("guest", 1, 1, "", ""), UsmAddStatus::ok);
  ASSERT_EQ(add("admin", 3, 2, "maplesyrup", "1234567"), UsmAddStatus::ok);
  ASSERT_EQ(add("md5", 2, 2, "a", "b"), UsmAddStatus::ok);

  const auto guest = usm_.find_user(test_engine_id(), text("guest"));
  ASSERT_NE(guest, nullptr);
  EXPECT_TRUE(guest->auth_key.empty());
  EXPECT_TRUE(guest->priv_key.empty());
  EXPECT_EQ(guest->max_security_level(), SNMP_SECURITYLEVEL_NOAUTH_NOPRIV);

  const auto admin = usm_.find_user(test_engine_id(), text("admin"));
  ASSERT_NE(admin, nullptr);
  UsmSecret expected;
  ASSERT_TRUE(usm_localized_key(UsmHash::sha1, text("maplesyrup"), test_engine_id(), expected));
  EXPECT_EQ(std::string(admin->auth_key.data(), admin->auth_key.data() + admin->auth_key.size()),
            std::string(expected.data(), expected.data() + expected.size()));
  ASSERT_TRUE(usm_localized_key(UsmHash::sha1, text("1234567"), test_engine_id(), expected));
  EXPECT_EQ(std::string(admin->priv_key.data(), admin->priv_key.data() + admin->priv_key.size()),
            std::string(expected.data(), expected.data() + expected.size()));
  EXPECT_EQ(admin->max_security_level(), SNMP_SECURITYLEVEL_AUTH_PRIV);

  const auto md5 = usm_.find_user(test_engine_id(), text("md5"));
  ASSERT_NE(md5, nullptr);
  EXPECT_EQ(md5->auth_key.size(), 16u);
  EXPECT_EQ(md5->priv_key.size(), 16u);
  EXPECT_EQ(usm_.user_count(), 3u);
}

TEST_F(UsmTest, UsersAreKeyedByEngineAndName) {
  ASSERT_EQ(add("admin", 3, 1, "maplesyrup", ""), UsmAddStatus::ok);
  EXPECT_EQ(usm_.find_user(text("\x80\x00\x00\x01\x04other"), text("admin")), nullptr);
  EXPECT_EQ(usm_.find_user(test_engine_id(), text("Admin")), nullptr);

  const auto before = usm_.find_user(test_engine_id(), text("admin"));
  ASSERT_EQ(add("admin", 3, 2, "maplesyrup", "maplesyrup"), UsmAddStatus::ok);
  EXPECT_EQ(usm_.user_count(), 1u);
  EXPECT_EQ(usm_.find_user(test_engine_id(), text("admin"))->priv_protocol, SNMP_PRIVPROTOCOL_DES);
  EXPECT_EQ(before->priv_protocol, SNMP_PRIVPROTOCOL_NONE) << "a request in flight keeps the user it started with";

  EXPECT_TRUE(usm_.delete_user(test_engine_id(), text("admin")));
  EXPECT_FALSE(usm_.delete_user(test_engine_id(), text("admin")));
  EXPECT_EQ(usm_.find_user(test_engine_id(), text("admin")), nullptr);
}

TEST_F(UsmTest, SecurityServicesNeedTheProtocol) {
  ASSERT_EQ(add("guest", 1, 1, "", ""), UsmAddStatus::ok);
  const auto guest = usm_.find_user(test_engine_id(), text("guest"));
  unsigned char message[32] = {};
  EXPECT_FALSE(usm_.authenticate(*guest, message, sizeof message, 4));
  EXPECT_FALSE(usm_.verify(*guest, message, sizeof message, 4, 12));
  std::vector<unsigned char> plaintext(8, 1);
  std::vector<unsigned char> ciphertext;
  unsigned char salt[kUsmDesSaltLength];
  EXPECT_FALSE(usm_.encrypt(*guest, 1, plaintext, ciphertext, salt));
}

TEST_F(UsmTest, DigestOutsideTheMessageIsRefused) {
  ASSERT_EQ(add("admin", 3, 1, "maplesyrup", ""), UsmAddStatus::ok);
  const auto admin = usm_.find_user(test_engine_id(), text("admin"));
  unsigned char message[32] = {};
  EXPECT_TRUE(usm_.authenticate(*admin, message, sizeof message, 20));
  EXPECT_TRUE(usm_.verify(*admin, message, sizeof message, 20, 12));
  EXPECT_FALSE(usm_.authenticate(*admin, message, sizeof message, 21));
  EXPECT_FALSE(usm_.verify(*admin, message, sizeof message, 21, 12));
}

}  // namespace
}  // namespace Snmp_pp
