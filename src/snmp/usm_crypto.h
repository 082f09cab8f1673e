// The RFC 3414 cryptography of the user-based security model: pass phrase to
// key and key localization (§A.2), HMAC-MD5-96 / HMAC-SHA-96 (§6, §7) and
// CBC-DES privacy (§8). The primitives come from usm_crypto_backend.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "snmp/smi.h"
#include "snmp/usm_crypto_backend.h"

namespace Snmp_pp {

using UsmHash = usm_backend::Digest;

// Octets of msgAuthenticationParameters: the first 12 of the HMAC.
constexpr std::size_t kUsmAuthParamsLength = 12;
// Octets of msgPrivacyParameters for DES: the salt.
constexpr std::size_t kUsmDesSaltLength = 8;
// The localized privacy key DES needs: 8 octets of key and 8 of pre-IV.
constexpr std::size_t kUsmDesKeyLength = 16;

// Key material: wiped when it goes away, never printed.
class UsmSecret {
 public:
  UsmSecret() = default;
  UsmSecret(const unsigned char* data, std::size_t length);
  UsmSecret(const UsmSecret& other) = default;
  UsmSecret(UsmSecret&& other) noexcept;
  UsmSecret& operator=(const UsmSecret& other);
  UsmSecret& operator=(UsmSecret&& other) noexcept;
  ~UsmSecret();

  const unsigned char* data() const { return octets_.data(); }
  std::size_t size() const { return octets_.size(); }
  bool empty() const { return octets_.empty(); }

 private:
  void wipe();
  std::vector<unsigned char> octets_;
};

// Whether the crypto backend is usable (logs an ERROR the first time it is not).
bool usm_crypto_ready();

// Ku: the hash of the pass phrase repeated to 1,048,576 octets. False for an
// empty pass phrase, which has no key.
bool usm_password_to_key(UsmHash hash, const OctetStr& pass_phrase, UsmSecret& ku);

// Kul = H(Ku || engine ID || Ku).
bool usm_localize_key(UsmHash hash, const UsmSecret& ku, const OctetStr& engine_id, UsmSecret& kul);

// Both steps at once: the key of pass_phrase localized to engine_id.
bool usm_localized_key(UsmHash hash, const OctetStr& pass_phrase, const OctetStr& engine_id, UsmSecret& kul);

// The 12 octets of HMAC-96 over message.
bool usm_hmac96(UsmHash hash, const UsmSecret& key, const unsigned char* message, std::size_t length,
                unsigned char out[kUsmAuthParamsLength]);

// Whether received (received_length octets) is the HMAC-96 of message under key;
// any length other than 12 is a wrong digest. Compares in constant time.
bool usm_hmac96_verify(UsmHash hash, const UsmSecret& key, const unsigned char* message, std::size_t length,
                       const unsigned char* received, std::size_t received_length);

// The salt of one outgoing message: boots (big-endian) || counter (big-endian).
void usm_des_salt(std::uint32_t engine_boots, std::uint32_t counter, unsigned char salt[kUsmDesSaltLength]);

// CBC-DES encryption with a localized privacy key of at least 16 octets: the
// plaintext is padded with zero octets to a multiple of 8.
bool usm_des_encrypt(const UsmSecret& priv_key, const unsigned char salt[kUsmDesSaltLength],
                     const unsigned char* plaintext, std::size_t length, std::vector<unsigned char>& ciphertext);

// CBC-DES decryption: false (a decryption error) unless the privacy
// parameters are 8 octets and the ciphertext a non-empty multiple of 8.
bool usm_des_decrypt(const UsmSecret& priv_key, const unsigned char* priv_params, std::size_t priv_params_length,
                     const unsigned char* ciphertext, std::size_t length, std::vector<unsigned char>& plaintext);

}  // namespace Snmp_pp
