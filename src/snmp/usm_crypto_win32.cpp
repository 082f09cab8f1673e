// Windows CNG (bcrypt) backend of the USM primitives. Single DES is taken as
// triple DES under the key K|K|K: encrypt-decrypt-encrypt with one key is the
// same cipher, and it is the form every CNG provider offers.
#include <windows.h>
#include <bcrypt.h>

#include <climits>
#include <cstring>

#include "snmp/log.h"
#include "snmp/usm_crypto_backend.h"

namespace Snmp_pp {
namespace usm_backend {

namespace {

const char* const kLogModule = "USM";

bool succeeded(NTSTATUS status) { return status >= 0; }

BCRYPT_ALG_HANDLE open_algorithm(const wchar_t* name, ULONG flags) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!succeeded(::BCryptOpenAlgorithmProvider(&handle, name, nullptr, flags))) return nullptr;
  return handle;
}

BCRYPT_ALG_HANDLE open_cbc_cipher(const wchar_t* name) {
  BCRYPT_ALG_HANDLE handle = open_algorithm(name, 0);
  if (handle == nullptr) return nullptr;
  auto* mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC));
  const NTSTATUS status = ::BCryptSetProperty(handle, BCRYPT_CHAINING_MODE, mode, sizeof BCRYPT_CHAIN_MODE_CBC, 0);
  if (succeeded(status)) return handle;
  ::BCryptCloseAlgorithmProvider(handle, 0);
  return nullptr;
}

// The algorithm providers, opened once; CNG allows their use from any thread.
class CngContext {
 public:
  CngContext()
      : md5_(open_algorithm(BCRYPT_MD5_ALGORITHM, 0)),
        sha1_(open_algorithm(BCRYPT_SHA1_ALGORITHM, 0)),
        hmac_md5_(open_algorithm(BCRYPT_MD5_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG)),
        hmac_sha1_(open_algorithm(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG)),
        triple_des_cbc_(open_cbc_cipher(BCRYPT_3DES_ALGORITHM)) {}

  ~CngContext() {
    for (BCRYPT_ALG_HANDLE handle : {md5_, sha1_, hmac_md5_, hmac_sha1_, triple_des_cbc_}) {
      if (handle != nullptr) ::BCryptCloseAlgorithmProvider(handle, 0);
    }
  }

  CngContext(const CngContext&) = delete;
  CngContext& operator=(const CngContext&) = delete;

  bool complete() const {
    return md5_ != nullptr && sha1_ != nullptr && hmac_md5_ != nullptr && hmac_sha1_ != nullptr &&
           triple_des_cbc_ != nullptr;
  }

  void log_what_is_missing() const {
    if (triple_des_cbc_ == nullptr) {
      log_message(kLogModule, ERROR_LOG | 1, "CNG offers no triple DES in CBC mode: no DES privacy");
    }
    if (md5_ == nullptr || sha1_ == nullptr || hmac_md5_ == nullptr || hmac_sha1_ == nullptr) {
      log_message(kLogModule, ERROR_LOG | 1, "CNG lacks MD5, SHA-1 or their HMAC: no SNMPv3 security");
    }
  }

  BCRYPT_ALG_HANDLE digest(Digest digest) const { return digest == Digest::md5 ? md5_ : sha1_; }
  BCRYPT_ALG_HANDLE hmac(Digest digest) const { return digest == Digest::md5 ? hmac_md5_ : hmac_sha1_; }
  BCRYPT_ALG_HANDLE triple_des_cbc() const { return triple_des_cbc_; }

 private:
  BCRYPT_ALG_HANDLE md5_;
  BCRYPT_ALG_HANDLE sha1_;
  BCRYPT_ALG_HANDLE hmac_md5_;
  BCRYPT_ALG_HANDLE hmac_sha1_;
  BCRYPT_ALG_HANDLE triple_des_cbc_;
};

const CngContext& context() {
  static const CngContext instance;
  return instance;
}

bool fits_ulong(std::size_t length) { return length <= ULONG_MAX; }

// A hash object; with a key, an HMAC. CNG keeps the object's memory itself.
class CngHash {
 public:
  CngHash(BCRYPT_ALG_HANDLE algorithm, const unsigned char* key, std::size_t key_length) {
    ok_ = fits_ulong(key_length) &&
          succeeded(::BCryptCreateHash(algorithm, &hash_, nullptr, 0, const_cast<PUCHAR>(key),
                                       static_cast<ULONG>(key_length), 0));
  }
  ~CngHash() {
    if (hash_ != nullptr) ::BCryptDestroyHash(hash_);
  }
  CngHash(const CngHash&) = delete;
  CngHash& operator=(const CngHash&) = delete;

  bool update(const unsigned char* data, std::size_t length) {
    ok_ = ok_ && fits_ulong(length) &&
          succeeded(::BCryptHashData(hash_, const_cast<PUCHAR>(data), static_cast<ULONG>(length), 0));
    return ok_;
  }

  bool finish(unsigned char* out, std::size_t length) {
    ok_ = ok_ && succeeded(::BCryptFinishHash(hash_, out, static_cast<ULONG>(length), 0));
    return ok_;
  }

 private:
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  bool ok_ = false;
};

class CngHasher : public Hasher {
 public:
  explicit CngHasher(Digest digest) : digest_(digest), hash_(context().digest(digest), nullptr, 0) {}

  bool update(const unsigned char* data, std::size_t length) override { return hash_.update(data, length); }
  bool finish(unsigned char* out) override { return hash_.finish(out, digest_length(digest_)); }

 private:
  Digest digest_;
  CngHash hash_;
};

constexpr std::size_t kTripleDesKeyLength = 3 * kDesBlockLength;

bool run_triple_des_cbc(BCRYPT_KEY_HANDLE key, bool encrypt, const unsigned char* iv, const unsigned char* in,
                        std::size_t length, unsigned char* out) {
  // CNG writes the last cipher block into the IV it is given.
  unsigned char chain[kDesBlockLength];
  std::memcpy(chain, iv, sizeof chain);
  ULONG written = 0;
  const ULONG size = static_cast<ULONG>(length);
  PUCHAR input = const_cast<PUCHAR>(in);
  const NTSTATUS status =
      encrypt ? ::BCryptEncrypt(key, input, size, nullptr, chain, sizeof chain, out, size, &written, 0)
              : ::BCryptDecrypt(key, input, size, nullptr, chain, sizeof chain, out, size, &written, 0);
  return succeeded(status) && written == size;
}

}  // namespace

bool ready() { return complete_once(context()); }

std::unique_ptr<Hasher> new_hasher(Digest digest) {
  if (!ready()) return nullptr;
  return std::make_unique<CngHasher>(digest);
}

bool hmac(Digest digest, const unsigned char* key, std::size_t key_length, const unsigned char* data,
          std::size_t length, unsigned char* out) {
  if (!ready()) return false;
  CngHash hash(context().hmac(digest), key, key_length);
  return hash.update(data, length) && hash.finish(out, digest_length(digest));
}

bool des_cbc(bool encrypt, const unsigned char key[kDesBlockLength], const unsigned char iv[kDesBlockLength],
             const unsigned char* in, std::size_t length, unsigned char* out) {
  if (!ready() || length % kDesBlockLength != 0 || !fits_ulong(length)) return false;
  unsigned char triple_key[kTripleDesKeyLength];
  for (std::size_t part = 0; part < 3; ++part) std::memcpy(triple_key + part * kDesBlockLength, key, kDesBlockLength);
  BCRYPT_KEY_HANDLE handle = nullptr;
  bool ok = succeeded(
      ::BCryptGenerateSymmetricKey(context().triple_des_cbc(), &handle, nullptr, 0, triple_key, sizeof triple_key, 0));
  cleanse(triple_key, sizeof triple_key);
  ok = ok && run_triple_des_cbc(handle, encrypt, iv, in, length, out);
  if (handle != nullptr) ::BCryptDestroyKey(handle);
  return ok;
}

bool random_bytes(unsigned char* out, std::size_t length) {
  return fits_ulong(length) &&
         succeeded(::BCryptGenRandom(nullptr, out, static_cast<ULONG>(length), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool equal_constant_time(const unsigned char* a, const unsigned char* b, std::size_t length) {
  unsigned char difference = 0;
  for (std::size_t i = 0; i < length; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

void cleanse(void* data, std::size_t length) { ::SecureZeroMemory(data, length); }

}  // namespace usm_backend
}  // namespace Snmp_pp
