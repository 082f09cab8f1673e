#include "snmp/usm.h"

#include <algorithm>
#include <mutex>

#include "snmp/scratch_bytes.h"

namespace Snmp_pp {

namespace {

bool is_known_auth_protocol(int protocol) {
  return protocol == SNMP_AUTHPROTOCOL_NONE || protocol == SNMP_AUTHPROTOCOL_HMACMD5 ||
         protocol == SNMP_AUTHPROTOCOL_HMACSHA;
}

bool is_known_priv_protocol(int protocol) {
  return protocol == SNMP_PRIVPROTOCOL_NONE || protocol == SNMP_PRIVPROTOCOL_DES;
}

UsmHash hash_of(int auth_protocol) {
  return auth_protocol == SNMP_AUTHPROTOCOL_HMACMD5 ? UsmHash::md5 : UsmHash::sha1;
}

UsmAddStatus check_user(const OctetStr& user_name, int auth_protocol, int priv_protocol,
                        const OctetStr& auth_pass_phrase, const OctetStr& priv_pass_phrase) {
  if (user_name.len() == 0 || user_name.len() > kUsmMaxUserNameLength) return UsmAddStatus::bad_user_name;
  if (!is_known_auth_protocol(auth_protocol)) return UsmAddStatus::unsupported_auth_protocol;
  if (!is_known_priv_protocol(priv_protocol)) return UsmAddStatus::unsupported_priv_protocol;
  const bool authenticates = auth_protocol != SNMP_AUTHPROTOCOL_NONE;
  const bool encrypts = priv_protocol != SNMP_PRIVPROTOCOL_NONE;
  if (encrypts && !authenticates) return UsmAddStatus::priv_without_auth;
  if (authenticates && auth_pass_phrase.len() == 0) return UsmAddStatus::empty_auth_pass_phrase;
  if (encrypts && priv_pass_phrase.len() == 0) return UsmAddStatus::empty_priv_pass_phrase;
  return UsmAddStatus::ok;
}

bool make_keys(UsmUser& user, const OctetStr& auth_pass_phrase, const OctetStr& priv_pass_phrase) {
  if (user.auth_protocol == SNMP_AUTHPROTOCOL_NONE) return true;
  const UsmHash hash = hash_of(user.auth_protocol);
  if (!usm_localized_key(hash, auth_pass_phrase, user.engine_id, user.auth_key)) return false;
  if (user.priv_protocol == SNMP_PRIVPROTOCOL_NONE) return true;
  return usm_localized_key(hash, priv_pass_phrase, user.engine_id, user.priv_key);
}

std::uint32_t random_start() {
  unsigned char octets[4] = {0, 0, 0, 0};
  usm_backend::random_bytes(octets, sizeof octets);
  return static_cast<std::uint32_t>(octets[0]) << 24 | static_cast<std::uint32_t>(octets[1]) << 16 |
         static_cast<std::uint32_t>(octets[2]) << 8 | octets[3];
}

}  // namespace

const char* usm_add_status_text(UsmAddStatus status) {
  switch (status) {
    case UsmAddStatus::ok:
      return "user added";
    case UsmAddStatus::unsupported_auth_protocol:
      return "unsupported authentication protocol";
    case UsmAddStatus::unsupported_priv_protocol:
      return "unsupported privacy protocol";
    case UsmAddStatus::priv_without_auth:
      return "privacy without authentication";
    case UsmAddStatus::empty_auth_pass_phrase:
      return "empty authentication pass phrase";
    case UsmAddStatus::empty_priv_pass_phrase:
      return "empty privacy pass phrase";
    case UsmAddStatus::bad_user_name:
      return "user name not of 1 to 32 octets";
    case UsmAddStatus::key_failure:
      return "key localization failed";
  }
  return "unknown status";
}

int UsmUser::max_security_level() const {
  if (auth_protocol == SNMP_AUTHPROTOCOL_NONE) return SNMP_SECURITYLEVEL_NOAUTH_NOPRIV;
  if (priv_protocol == SNMP_PRIVPROTOCOL_NONE) return SNMP_SECURITYLEVEL_AUTH_NOPRIV;
  return SNMP_SECURITYLEVEL_AUTH_PRIV;
}

// The salt counter starts at a random value so that a restart, which keeps
// boots at 1, does not repeat the IVs of the previous run.
USM::USM(const OctetStr& local_engine_id) : local_engine_id_(local_engine_id), salt_counter_(random_start()) {}

UsmAddStatus USM::add_user(const OctetStr& user_name, const OctetStr& security_name, int auth_protocol,
                           int priv_protocol, const OctetStr& auth_pass_phrase, const OctetStr& priv_pass_phrase,
                           const OctetStr& engine_id) {
  const UsmAddStatus status = check_user(user_name, auth_protocol, priv_protocol, auth_pass_phrase, priv_pass_phrase);
  if (status != UsmAddStatus::ok) return status;
  auto user = std::make_shared<UsmUser>();
  user->engine_id = engine_id;
  user->user_name = user_name;
  user->security_name = security_name;
  user->auth_protocol = auth_protocol;
  user->priv_protocol = priv_protocol;
  if (!make_keys(*user, auth_pass_phrase, priv_pass_phrase)) return UsmAddStatus::key_failure;
  std::unique_lock<std::shared_mutex> lock(users_mutex_);
  users_[UserKey(engine_id, user_name)] = std::move(user);
  return UsmAddStatus::ok;
}

bool USM::delete_user(const OctetStr& engine_id, const OctetStr& user_name) {
  std::unique_lock<std::shared_mutex> lock(users_mutex_);
  return users_.erase(UserKey(engine_id, user_name)) > 0;
}

std::shared_ptr<const UsmUser> USM::find_user(const OctetStr& engine_id, const OctetStr& user_name) const {
  std::shared_lock<std::shared_mutex> lock(users_mutex_);
  const auto found = users_.find(UserKey(engine_id, user_name));
  return found == users_.end() ? nullptr : found->second;
}

std::size_t USM::user_count() const {
  std::shared_lock<std::shared_mutex> lock(users_mutex_);
  return users_.size();
}

bool USM::authenticate(const UsmUser& user, unsigned char* message, std::size_t length,
                       std::size_t auth_offset) const {
  if (user.auth_protocol == SNMP_AUTHPROTOCOL_NONE || auth_offset + kUsmAuthParamsLength > length) return false;
  unsigned char* params = message + auth_offset;
  std::fill(params, params + kUsmAuthParamsLength, 0);
  unsigned char digest[kUsmAuthParamsLength];
  if (!usm_hmac96(hash_of(user.auth_protocol), user.auth_key, message, length, digest)) return false;
  std::copy(digest, digest + kUsmAuthParamsLength, params);
  return true;
}

bool USM::verify(const UsmUser& user, const unsigned char* message, std::size_t length, std::size_t auth_offset,
                 std::size_t auth_length) const {
  if (user.auth_protocol == SNMP_AUTHPROTOCOL_NONE || auth_length != kUsmAuthParamsLength ||
      auth_offset + auth_length > length) {
    return false;
  }
  ScratchBytes scratch;
  std::vector<unsigned char>& zeroed = scratch.get();
  zeroed.assign(message, message + length);
  std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(auth_offset),
            zeroed.begin() + static_cast<std::ptrdiff_t>(auth_offset + auth_length), 0);
  return usm_hmac96_verify(hash_of(user.auth_protocol), user.auth_key, zeroed.data(), zeroed.size(),
                           message + auth_offset, auth_length);
}

bool USM::encrypt(const UsmUser& user, std::uint32_t engine_boots, const std::vector<unsigned char>& plaintext,
                  std::vector<unsigned char>& ciphertext, unsigned char salt[kUsmDesSaltLength]) {
  if (user.priv_protocol != SNMP_PRIVPROTOCOL_DES) return false;
  usm_des_salt(engine_boots, next_salt_counter(), salt);
  return usm_des_encrypt(user.priv_key, salt, plaintext.data(), plaintext.size(), ciphertext);
}

bool USM::decrypt(const UsmUser& user, const unsigned char* priv_params, std::size_t priv_params_length,
                  const unsigned char* ciphertext, std::size_t length, std::vector<unsigned char>& plaintext) const {
  if (user.priv_protocol != SNMP_PRIVPROTOCOL_DES) return false;
  return usm_des_decrypt(user.priv_key, priv_params, priv_params_length, ciphertext, length, plaintext);
}

std::uint32_t USM::next_salt_counter() { return salt_counter_.fetch_add(1, std::memory_order_relaxed); }

}  // namespace Snmp_pp
