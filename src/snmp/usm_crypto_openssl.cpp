// OpenSSL libcrypto backend of the USM primitives. Single DES lives in the
// "legacy" provider on OpenSSL 3, so the layer loads "legacy" and "default"
// into a library context of its own and fetches every algorithm from there:
// the process-wide defaults stay untouched.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <climits>

#include "snmp/log.h"
#include "snmp/usm_crypto_backend.h"

namespace Snmp_pp {
namespace usm_backend {

namespace {

const char* const kLogModule = "USM";

class OpenSslContext {
 public:
  OpenSslContext() {
    library_ = OSSL_LIB_CTX_new();
    if (library_ == nullptr) return;
    legacy_ = OSSL_PROVIDER_load(library_, "legacy");
    default_ = OSSL_PROVIDER_load(library_, "default");
    md5_ = EVP_MD_fetch(library_, "MD5", nullptr);
    sha1_ = EVP_MD_fetch(library_, "SHA1", nullptr);
    hmac_ = EVP_MAC_fetch(library_, "HMAC", nullptr);
    des_cbc_ = EVP_CIPHER_fetch(library_, "DES-CBC", nullptr);
  }

  ~OpenSslContext() {
    EVP_CIPHER_free(des_cbc_);
    EVP_MAC_free(hmac_);
    EVP_MD_free(sha1_);
    EVP_MD_free(md5_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    OSSL_LIB_CTX_free(library_);
  }

  OpenSslContext(const OpenSslContext&) = delete;
  OpenSslContext& operator=(const OpenSslContext&) = delete;

  bool complete() const {
    return library_ != nullptr && legacy_ != nullptr && default_ != nullptr && md5_ != nullptr &&
           sha1_ != nullptr && hmac_ != nullptr && des_cbc_ != nullptr;
  }

  void log_what_is_missing() const {
    if (legacy_ == nullptr) {
      log_message(kLogModule, ERROR_LOG | 1, "OpenSSL provider \"legacy\" cannot be loaded: no DES privacy");
    }
    if (default_ == nullptr) {
      log_message(kLogModule, ERROR_LOG | 1, "OpenSSL provider \"default\" cannot be loaded");
    }
    if (md5_ == nullptr || sha1_ == nullptr || hmac_ == nullptr || des_cbc_ == nullptr) {
      log_message(kLogModule, ERROR_LOG | 1, "OpenSSL lacks MD5, SHA-1, HMAC or DES-CBC: no SNMPv3 security");
    }
  }

  const EVP_MD* md(Digest digest) const { return digest == Digest::md5 ? md5_ : sha1_; }
  EVP_MAC* hmac() const { return hmac_; }
  const EVP_CIPHER* des_cbc() const { return des_cbc_; }
  OSSL_LIB_CTX* library() const { return library_; }

 private:
  OSSL_LIB_CTX* library_ = nullptr;
  OSSL_PROVIDER* legacy_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
  EVP_MD* md5_ = nullptr;
  EVP_MD* sha1_ = nullptr;
  EVP_MAC* hmac_ = nullptr;
  EVP_CIPHER* des_cbc_ = nullptr;
};

// Built on first use; its destructor runs before OpenSSL's own exit handler,
// which was registered while it was being built.
const OpenSslContext& context() {
  static const OpenSslContext instance;
  return instance;
}

class OpenSslHasher : public Hasher {
 public:
  explicit OpenSslHasher(Digest digest) : ctx_(EVP_MD_CTX_new()) {
    ok_ = ctx_ != nullptr && EVP_DigestInit_ex2(ctx_, context().md(digest), nullptr) == 1;
  }
  ~OpenSslHasher() override { EVP_MD_CTX_free(ctx_); }
  OpenSslHasher(const OpenSslHasher&) = delete;
  OpenSslHasher& operator=(const OpenSslHasher&) = delete;

  bool update(const unsigned char* data, std::size_t length) override {
    ok_ = ok_ && EVP_DigestUpdate(ctx_, data, length) == 1;
    return ok_;
  }

  bool finish(unsigned char* out) override {
    ok_ = ok_ && EVP_DigestFinal_ex(ctx_, out, nullptr) == 1;
    return ok_;
  }

 private:
  EVP_MD_CTX* ctx_;
  bool ok_ = false;
};

const char* digest_name(Digest digest) { return digest == Digest::md5 ? "MD5" : "SHA1"; }

bool run_hmac(EVP_MAC_CTX* ctx, Digest digest, const unsigned char* key, std::size_t key_length,
              const unsigned char* data, std::size_t length, unsigned char* out) {
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest_name(digest)), 0),
      OSSL_PARAM_construct_end()};
  std::size_t written = 0;
  return EVP_MAC_init(ctx, key, key_length, params) == 1 && EVP_MAC_update(ctx, data, length) == 1 &&
         EVP_MAC_final(ctx, out, &written, digest_length(digest)) == 1 && written == digest_length(digest);
}

bool run_des_cbc(EVP_CIPHER_CTX* ctx, bool encrypt, const unsigned char* key, const unsigned char* iv,
                 const unsigned char* in, std::size_t length, unsigned char* out) {
  int written = 0;
  int final_written = 0;
  return EVP_CipherInit_ex2(ctx, context().des_cbc(), key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
         EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(length)) == 1 &&
         EVP_CipherFinal_ex(ctx, out + written, &final_written) == 1 &&
         static_cast<std::size_t>(written + final_written) == length;
}

}  // namespace

bool ready() { return complete_once(context()); }

std::unique_ptr<Hasher> new_hasher(Digest digest) {
  if (!ready()) return nullptr;
  return std::make_unique<OpenSslHasher>(digest);
}

bool hmac(Digest digest, const unsigned char* key, std::size_t key_length, const unsigned char* data,
          std::size_t length, unsigned char* out) {
  if (!ready()) return false;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(context().hmac());
  const bool ok = ctx != nullptr && run_hmac(ctx, digest, key, key_length, data, length, out);
  EVP_MAC_CTX_free(ctx);
  return ok;
}

bool des_cbc(bool encrypt, const unsigned char key[kDesBlockLength], const unsigned char iv[kDesBlockLength],
             const unsigned char* in, std::size_t length, unsigned char* out) {
  if (!ready() || length % kDesBlockLength != 0 || length > static_cast<std::size_t>(INT_MAX)) return false;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const bool ok = ctx != nullptr && run_des_cbc(ctx, encrypt, key, iv, in, length, out);
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

bool random_bytes(unsigned char* out, std::size_t length) {
  return ready() && RAND_bytes_ex(context().library(), out, length, 0) == 1;
}

bool equal_constant_time(const unsigned char* a, const unsigned char* b, std::size_t length) {
  return CRYPTO_memcmp(a, b, length) == 0;
}

void cleanse(void* data, std::size_t length) { OPENSSL_cleanse(data, length); }

}  // namespace usm_backend
}  // namespace Snmp_pp
