#include "snmp/usm_crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Snmp_pp {
namespace {

std::vector<unsigned char> from_hex(const std::string& hex) {
  std::vector<unsigned char> octets;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    octets.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return octets;
}

std::string to_hex(const unsigned char* data, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < length; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 0x0F];
  }
  return hex;
}

std::string to_hex(const UsmSecret& secret) { return to_hex(secret.data(), secret.size()); }

OctetStr octets_of(const std::string& hex) {
  const std::vector<unsigned char> octets = from_hex(hex);
  return OctetStr(octets.data(), octets.size());
}

UsmSecret secret_of(const std::string& hex) {
  const std::vector<unsigned char> octets = from_hex(hex);
  return UsmSecret(octets.data(), octets.size());
}

const OctetStr kRfcEngineId = octets_of("000000000000000000000002");

TEST(UsmCryptoTest, BackendIsReady) { EXPECT_TRUE(usm_crypto_ready()); }

// RFC 3414 §A.3.
struct KeyVector {
  UsmHash hash;
  const char* ku;
  const char* kul;
};

TEST(UsmCryptoTest, PassPhraseToKeyAndLocalizationMatchRfc3414) {
  const KeyVector vectors[] = {
      {UsmHash::md5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
      {UsmHash::sha1, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
  };
  for (const KeyVector& v : vectors) {
    UsmSecret ku;
    UsmSecret kul;
    ASSERT_TRUE(usm_password_to_key(v.hash, "maplesyrup", ku));
    ASSERT_TRUE(usm_localize_key(v.hash, ku, kRfcEngineId, kul));
    EXPECT_EQ(to_hex(ku), v.ku);
    EXPECT_EQ(to_hex(kul), v.kul);
    UsmSecret direct;
    ASSERT_TRUE(usm_localized_key(v.hash, "maplesyrup", kRfcEngineId, direct));
    EXPECT_EQ(to_hex(direct), v.kul);
  }
}

// Pass phrases shorter than the Net-SNMP tools accept; the expected keys were
// computed independently (Python hashlib) by the same RFC 3414 procedure.
TEST(UsmCryptoTest, ShortPassPhrasesGiveKeys) {
  const struct {
    UsmHash hash;
    const char* pass_phrase;
    const char* kul;
  } vectors[] = {
      {UsmHash::sha1, "a", "87d2ad213760d0860a1fa139d8eb1b82f9956bd6"},
      {UsmHash::md5, "abc", "c52631552c96a50d2dd1bce7c416e866"},
      {UsmHash::sha1, "1234567", "b7f51e78e57876b248acc60982522de108168161"},
  };
  for (const auto& v : vectors) {
    UsmSecret kul;
    ASSERT_TRUE(usm_localized_key(v.hash, v.pass_phrase, kRfcEngineId, kul)) << v.pass_phrase;
    EXPECT_EQ(to_hex(kul), v.kul) << v.pass_phrase;
  }
}

TEST(UsmCryptoTest, EmptyPassPhraseHasNoKey) {
  for (UsmHash hash : {UsmHash::md5, UsmHash::sha1}) {
    UsmSecret ku;
    EXPECT_FALSE(usm_password_to_key(hash, "", ku));
    EXPECT_TRUE(ku.empty());
    EXPECT_FALSE(usm_localized_key(hash, "", kRfcEngineId, ku));
  }
}

// RFC 2202 test case 1, cut to 96 bits.
TEST(UsmCryptoTest, Hmac96MatchesRfc2202) {
  const std::string data = "Hi There";
  const auto* message = reinterpret_cast<const unsigned char*>(data.data());
  const struct {
    UsmHash hash;
    std::size_t key_length;
    const char* digest;
  } vectors[] = {
      {UsmHash::md5, 16, "9294727a3638bb1c13f48ef8"},
      {UsmHash::sha1, 20, "b617318655057264e28bc0b6"},
  };
  for (const auto& v : vectors) {
    const std::vector<unsigned char> key_octets(v.key_length, 0x0b);
    const UsmSecret key(key_octets.data(), key_octets.size());
    unsigned char digest[kUsmAuthParamsLength];
    ASSERT_TRUE(usm_hmac96(v.hash, key, message, data.size(), digest));
    EXPECT_EQ(to_hex(digest, sizeof digest), v.digest);
    const std::vector<unsigned char> expected = from_hex(v.digest);
    EXPECT_TRUE(usm_hmac96_verify(v.hash, key, message, data.size(), expected.data(), expected.size()));
  }
}

// An authNoPriv GET sent by Net-SNMP's snmpget (user "md5user", HMAC-MD5,
// pass phrase "maplesyrup", engine ID 80 00 EA 60 04 "4700@probe").
const unsigned char kCapturedMd5Message[] = {
    0x30, 0x7d, 0x02, 0x01, 0x03, 0x30, 0x11, 0x02, 0x04, 0x16, 0xe5, 0x6b, 0x68, 0x02, 0x03, 0x00, 0xff, 0xe3,
    0x04, 0x01, 0x05, 0x02, 0x01, 0x03, 0x04, 0x32, 0x30, 0x30, 0x04, 0x0f, 0x80, 0x00, 0xea, 0x60, 0x04, 0x34,
    0x37, 0x30, 0x30, 0x40, 0x70, 0x72, 0x6f, 0x62, 0x65, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x04, 0x07, 0x6d,
    0x64, 0x35, 0x75, 0x73, 0x65, 0x72, 0x04, 0x0c, 0xb3, 0xd7, 0xa5, 0xb4, 0xf6, 0x10, 0x02, 0x0f, 0x16, 0x45,
    0xd3, 0xe6, 0x04, 0x00, 0x30, 0x31, 0x04, 0x0f, 0x80, 0x00, 0xea, 0x60, 0x04, 0x34, 0x37, 0x30, 0x30, 0x40,
    0x70, 0x72, 0x6f, 0x62, 0x65, 0x04, 0x00, 0xa0, 0x1c, 0x02, 0x04, 0x02, 0x49, 0x21, 0xc8, 0x02, 0x01, 0x00,
    0x02, 0x01, 0x00, 0x30, 0x0e, 0x30, 0x0c, 0x06, 0x08, 0x2b, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05,
    0x00};
constexpr std::size_t kCapturedDigestOffset = 62;

TEST(UsmCryptoTest, Hmac96VerifiesACapturedNetSnmpMessage) {
  UsmSecret key;
  ASSERT_TRUE(usm_localized_key(UsmHash::md5, "maplesyrup", octets_of("8000ea6004343730304070726f6265"), key));
  std::vector<unsigned char> message(std::begin(kCapturedMd5Message), std::end(kCapturedMd5Message));
  const std::vector<unsigned char> received(message.begin() + kCapturedDigestOffset,
                                            message.begin() + kCapturedDigestOffset + kUsmAuthParamsLength);
  std::fill(message.begin() + kCapturedDigestOffset, message.begin() + kCapturedDigestOffset + kUsmAuthParamsLength,
            0);

  EXPECT_TRUE(usm_hmac96_verify(UsmHash::md5, key, message.data(), message.size(), received.data(), received.size()));
  EXPECT_FALSE(usm_hmac96_verify(UsmHash::md5, key, message.data(), message.size(), received.data(), 11));
  EXPECT_FALSE(usm_hmac96_verify(UsmHash::sha1, key, message.data(), message.size(), received.data(), 12));
  message.back() ^= 0x01;
  EXPECT_FALSE(usm_hmac96_verify(UsmHash::md5, key, message.data(), message.size(), received.data(), 12));
}

TEST(UsmCryptoTest, SaltIsBootsThenCounterBigEndian) {
  unsigned char salt[kUsmDesSaltLength];
  usm_des_salt(0x01020304u, 0xA0B0C0D0u, salt);
  EXPECT_EQ(to_hex(salt, sizeof salt), "01020304a0b0c0d0");
}

// Key and pre-IV: the RFC 3414 SHA-1 localized key. Salt boots 1, counter 2,
// so IV = 82235fc7151f1284 XOR 0000000100000002. Expected ciphertext from
// `openssl enc -provider legacy -provider default -des-cbc -nopad
//  -K 6695febc9288e362 -iv 82235fc6151f1286`.
TEST(UsmCryptoTest, DesCbcMatchesOpensslEnc) {
  const UsmSecret priv_key = secret_of("6695febc9288e36282235fc7151f128497b38f3f");
  unsigned char salt[kUsmDesSaltLength];
  usm_des_salt(1, 2, salt);
  const std::string text = "hostprobe DES-CB";
  const auto* plaintext = reinterpret_cast<const unsigned char*>(text.data());

  std::vector<unsigned char> ciphertext;
  ASSERT_TRUE(usm_des_encrypt(priv_key, salt, plaintext, text.size(), ciphertext));
  EXPECT_EQ(to_hex(ciphertext.data(), ciphertext.size()), "3f60de890dfa35628ab95d6c947d758d");

  std::vector<unsigned char> decrypted;
  ASSERT_TRUE(usm_des_decrypt(priv_key, salt, sizeof salt, ciphertext.data(), ciphertext.size(), decrypted));
  EXPECT_EQ(std::string(decrypted.begin(), decrypted.end()), text);
}

TEST(UsmCryptoTest, DesPadsToWholeBlocks) {
  const UsmSecret priv_key = secret_of("6695febc9288e36282235fc7151f1284");
  unsigned char salt[kUsmDesSaltLength];
  usm_des_salt(1, 7, salt);
  const unsigned char plaintext[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<unsigned char> ciphertext;
  ASSERT_TRUE(usm_des_encrypt(priv_key, salt, plaintext, sizeof plaintext, ciphertext));
  ASSERT_EQ(ciphertext.size(), 16u);
  std::vector<unsigned char> decrypted;
  ASSERT_TRUE(usm_des_decrypt(priv_key, salt, sizeof salt, ciphertext.data(), ciphertext.size(), decrypted));
  EXPECT_EQ(decrypted, std::vector<unsigned char>({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(UsmCryptoTest, MalformedPrivacyInputIsADecryptionError) {
  const UsmSecret priv_key = secret_of("6695febc9288e36282235fc7151f1284");
  const std::vector<unsigned char> salt(9, 0);
  const std::vector<unsigned char> ciphertext(24, 0x5A);
  const struct {
    const char* what;
    std::size_t salt_length;
    std::size_t cipher_length;
  } cases[] = {
      {"privacy parameters of 7 octets", 7, 24},
      {"privacy parameters of 9 octets", 9, 24},
      {"privacy parameters empty", 0, 24},
      {"ciphertext not a multiple of 8", 8, 23},
      {"ciphertext empty", 8, 0},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> plaintext;
    EXPECT_FALSE(usm_des_decrypt(priv_key, salt.data(), c.salt_length, ciphertext.data(), c.cipher_length, plaintext))
        << c.what;
  }
  const UsmSecret short_key = secret_of("6695febc9288e362");
  std::vector<unsigned char> plaintext;
  EXPECT_FALSE(usm_des_decrypt(short_key, salt.data(), 8, ciphertext.data(), 24, plaintext));
}

}  // namespace
}  // namespace Snmp_pp
