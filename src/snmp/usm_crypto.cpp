#include "snmp/usm_crypto.h"

#include <algorithm>

#include "snmp/scratch_bytes.h"

namespace Snmp_pp {

namespace {

// RFC 3414 §A.2: the pass phrase is repeated to one megabyte before hashing.
constexpr std::size_t kPassPhraseExpansion = 1048576;
constexpr std::size_t kExpansionBlock = 64;

// A buffer for intermediate key material that is wiped when it goes away.
class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::size_t length) : octets_(length) {}
  ~ScratchBuffer() { usm_backend::cleanse(octets_.data(), octets_.size()); }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  unsigned char* data() { return octets_.data(); }
  std::size_t size() const { return octets_.size(); }

 private:
  std::vector<unsigned char> octets_;
};

bool hash_repeated(usm_backend::Hasher& hasher, const OctetStr& pass_phrase) {
  ScratchBuffer block(kExpansionBlock);
  std::size_t index = 0;
  for (std::size_t done = 0; done < kPassPhraseExpansion; done += kExpansionBlock) {
    for (std::size_t i = 0; i < kExpansionBlock; ++i) {
      block.data()[i] = pass_phrase[index];
      index = (index + 1) % pass_phrase.len();
    }
    if (!hasher.update(block.data(), block.size())) return false;
  }
  return true;
}

void xor_into(unsigned char* target, const unsigned char* other, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) target[i] ^= other[i];
}

bool des_key_usable(const UsmSecret& priv_key) { return priv_key.size() >= kUsmDesKeyLength; }

// IV = pre-IV (octets 9-16 of the privacy key) XOR salt.
void des_iv(const UsmSecret& priv_key, const unsigned char salt[kUsmDesSaltLength],
            unsigned char iv[usm_backend::kDesBlockLength]) {
  std::copy(priv_key.data() + usm_backend::kDesBlockLength, priv_key.data() + kUsmDesKeyLength, iv);
  xor_into(iv, salt, usm_backend::kDesBlockLength);
}

}  // namespace

UsmSecret::UsmSecret(const unsigned char* data, std::size_t length) : octets_(data, data + length) {}

UsmSecret::UsmSecret(UsmSecret&& other) noexcept : octets_(std::move(other.octets_)) { other.octets_.clear(); }

UsmSecret& UsmSecret::operator=(const UsmSecret& other) {
  if (this != &other) {
    wipe();
    octets_ = other.octets_;
  }
  return *this;
}

UsmSecret& UsmSecret::operator=(UsmSecret&& other) noexcept {
  if (this != &other) {
    wipe();
    octets_ = std::move(other.octets_);
    other.octets_.clear();
  }
  return *this;
}

UsmSecret::~UsmSecret() { wipe(); }

void UsmSecret::wipe() {
  usm_backend::cleanse(octets_.data(), octets_.size());
  octets_.clear();
}

bool usm_crypto_ready() { return usm_backend::ready(); }

bool usm_password_to_key(UsmHash hash, const OctetStr& pass_phrase, UsmSecret& ku) {
  if (pass_phrase.len() == 0) return false;
  std::unique_ptr<usm_backend::Hasher> hasher = usm_backend::new_hasher(hash);
  if (!hasher || !hash_repeated(*hasher, pass_phrase)) return false;
  ScratchBuffer digest(usm_backend::digest_length(hash));
  if (!hasher->finish(digest.data())) return false;
  ku = UsmSecret(digest.data(), digest.size());
  return true;
}

bool usm_localize_key(UsmHash hash, const UsmSecret& ku, const OctetStr& engine_id, UsmSecret& kul) {
  std::unique_ptr<usm_backend::Hasher> hasher = usm_backend::new_hasher(hash);
  if (!hasher) return false;
  ScratchBuffer digest(usm_backend::digest_length(hash));
  const bool ok = hasher->update(ku.data(), ku.size()) && hasher->update(engine_id.data(), engine_id.len()) &&
                  hasher->update(ku.data(), ku.size()) && hasher->finish(digest.data());
  if (!ok) return false;
  kul = UsmSecret(digest.data(), digest.size());
  return true;
}

bool usm_localized_key(UsmHash hash, const OctetStr& pass_phrase, const OctetStr& engine_id, UsmSecret& kul) {
  UsmSecret ku;
  return usm_password_to_key(hash, pass_phrase, ku) && usm_localize_key(hash, ku, engine_id, kul);
}

bool usm_hmac96(UsmHash hash, const UsmSecret& key, const unsigned char* message, std::size_t length,
                unsigned char out[kUsmAuthParamsLength]) {
  ScratchBuffer full(usm_backend::digest_length(hash));
  if (!usm_backend::hmac(hash, key.data(), key.size(), message, length, full.data())) return false;
  std::copy(full.data(), full.data() + kUsmAuthParamsLength, out);
  return true;
}

bool usm_hmac96_verify(UsmHash hash, const UsmSecret& key, const unsigned char* message, std::size_t length,
                       const unsigned char* received, std::size_t received_length) {
  if (received_length != kUsmAuthParamsLength) return false;
  unsigned char expected[kUsmAuthParamsLength];
  if (!usm_hmac96(hash, key, message, length, expected)) return false;
  const bool equal = usm_backend::equal_constant_time(expected, received, kUsmAuthParamsLength);
  usm_backend::cleanse(expected, sizeof expected);
  return equal;
}

void usm_des_salt(std::uint32_t engine_boots, std::uint32_t counter, unsigned char salt[kUsmDesSaltLength]) {
  for (int i = 0; i < 4; ++i) {
    salt[i] = static_cast<unsigned char>(engine_boots >> (24 - 8 * i));
    salt[4 + i] = static_cast<unsigned char>(counter >> (24 - 8 * i));
  }
}

bool usm_des_encrypt(const UsmSecret& priv_key, const unsigned char salt[kUsmDesSaltLength],
                     const unsigned char* plaintext, std::size_t length, std::vector<unsigned char>& ciphertext) {
  if (!des_key_usable(priv_key)) return false;
  const std::size_t block = usm_backend::kDesBlockLength;
  const std::size_t padded = (length + block - 1) / block * block;
  ScratchBytes scratch;  // cleansed after each message
  std::vector<unsigned char>& input = scratch.get();
  input.assign(plaintext, plaintext + length);
  input.resize(padded, 0);
  unsigned char iv[usm_backend::kDesBlockLength];
  des_iv(priv_key, salt, iv);
  ciphertext.assign(padded, 0);
  const bool ok = usm_backend::des_cbc(true, priv_key.data(), iv, input.data(), padded, ciphertext.data());
  usm_backend::cleanse(input.data(), input.size());
  if (!ok) ciphertext.clear();
  return ok;
}

bool usm_des_decrypt(const UsmSecret& priv_key, const unsigned char* priv_params, std::size_t priv_params_length,
                     const unsigned char* ciphertext, std::size_t length, std::vector<unsigned char>& plaintext) {
  if (!des_key_usable(priv_key) || priv_params_length != kUsmDesSaltLength || length == 0 ||
      length % usm_backend::kDesBlockLength != 0) {
    return false;
  }
  unsigned char iv[usm_backend::kDesBlockLength];
  des_iv(priv_key, priv_params, iv);
  plaintext.assign(length, 0);
  const bool ok = usm_backend::des_cbc(false, priv_key.data(), iv, ciphertext, length, plaintext.data());
  if (!ok) plaintext.clear();
  return ok;
}

}  // namespace Snmp_pp
