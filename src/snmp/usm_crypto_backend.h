// The cryptographic primitives the user-based security model is built on,
// supplied by one backend per platform (usm_crypto_openssl.cpp on Linux,
// usm_crypto_win32.cpp on Windows). The RFC 3414 procedures themselves live
// in usm_crypto.cpp, above this seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Snmp_pp {
namespace usm_backend {

enum class Digest { md5, sha1 };

constexpr std::size_t kMd5Length = 16;
constexpr std::size_t kSha1Length = 20;
constexpr std::size_t kMaxDigestLength = kSha1Length;
constexpr std::size_t kDesBlockLength = 8;

inline std::size_t digest_length(Digest digest) { return digest == Digest::md5 ? kMd5Length : kSha1Length; }

// Whether every primitive below is usable. The first call sets the backend up
// and logs an ERROR when a required algorithm is missing.
bool ready();

// For the backends' ready(): whether their context is complete, decided on the
// first call, which also logs what is missing.
template <class Context>
bool complete_once(const Context& context) {
  static const bool complete = [&context] {
    const bool found_all = context.complete();
    if (!found_all) context.log_what_is_missing();
    return found_all;
  }();
  return complete;
}

// An incremental hash.
class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual bool update(const unsigned char* data, std::size_t length) = 0;
  // Writes digest_length() octets to out.
  virtual bool finish(unsigned char* out) = 0;
};

// Null when the backend is not ready.
std::unique_ptr<Hasher> new_hasher(Digest digest);

// The full HMAC (RFC 2104) of data under key; writes digest_length() octets.
bool hmac(Digest digest, const unsigned char* key, std::size_t key_length, const unsigned char* data,
          std::size_t length, unsigned char* out);

// DES in CBC mode without padding; length must be a multiple of 8.
bool des_cbc(bool encrypt, const unsigned char key[kDesBlockLength], const unsigned char iv[kDesBlockLength],
             const unsigned char* in, std::size_t length, unsigned char* out);

// Octets from the backend's cryptographic random generator.
bool random_bytes(unsigned char* out, std::size_t length);

// Comparison whose time does not depend on where the inputs differ.
bool equal_constant_time(const unsigned char* a, const unsigned char* b, std::size_t length);

// Overwrites secret memory in a way the compiler cannot drop.
void cleanse(void* data, std::size_t length);

}  // namespace usm_backend
}  // namespace Snmp_pp
