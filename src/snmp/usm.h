// The user-based security model (RFC 3414): the users with their localized
// keys, the usmStats counters, and the authentication and privacy services
// the message processing model calls. Used at once by the receive loop
// (checking requests) and the workers (securing responses), so every member
// is thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "snmp/smi.h"
#include "snmp/usm_crypto.h"

namespace Snmp_pp {

// Protocol numbers: the last arc of the RFC 3414 protocol OIDs.
constexpr int SNMP_AUTHPROTOCOL_NONE = 1;
constexpr int SNMP_AUTHPROTOCOL_HMACMD5 = 2;
constexpr int SNMP_AUTHPROTOCOL_HMACSHA = 3;
constexpr int SNMP_PRIVPROTOCOL_NONE = 1;
constexpr int SNMP_PRIVPROTOCOL_DES = 2;
// 3 stands for triple-DES (draft-reeder-snmpv3-usm-3desede), which is not built.

// Security levels (RFC 3411).
constexpr int SNMP_SECURITYLEVEL_NOAUTH_NOPRIV = 1;
constexpr int SNMP_SECURITYLEVEL_AUTH_NOPRIV = 2;
constexpr int SNMP_SECURITYLEVEL_AUTH_PRIV = 3;

// usmStats (RFC 3414 §5); its counters are .1.0 to .6.0 below it.
constexpr const char* kUsmStatsOid = "1.3.6.1.6.3.15.1.1";

// RFC 3414 §2.4: msgUserName has at most 32 octets.
constexpr std::size_t kUsmMaxUserNameLength = 32;

enum class UsmAddStatus {
  ok,
  unsupported_auth_protocol,
  unsupported_priv_protocol,
  priv_without_auth,
  empty_auth_pass_phrase,
  empty_priv_pass_phrase,
  bad_user_name,
  key_failure,  // the crypto backend could not make the key
};

// A short English reason, free of any secret.
const char* usm_add_status_text(UsmAddStatus status);

struct UsmUser {
  OctetStr engine_id;
  OctetStr user_name;
  OctetStr security_name;
  int auth_protocol = SNMP_AUTHPROTOCOL_NONE;
  int priv_protocol = SNMP_PRIVPROTOCOL_NONE;
  UsmSecret auth_key;  // localized to engine_id
  UsmSecret priv_key;  // localized to engine_id

  // The highest security level this user's keys support.
  int max_security_level() const;
};

// What a response is secured with: the user of the request, kept alive even
// when the user is deleted meanwhile.
struct UsmSecurityState {
  std::shared_ptr<const UsmUser> user;
};

// RFC 3414 usmStats.
struct UsmStatsCounters {
  std::atomic<std::uint32_t> unsupportedSecLevels{0};
  std::atomic<std::uint32_t> notInTimeWindows{0};
  std::atomic<std::uint32_t> unknownUserNames{0};
  std::atomic<std::uint32_t> unknownEngineIDs{0};
  std::atomic<std::uint32_t> wrongDigests{0};
  std::atomic<std::uint32_t> decryptionErrors{0};
};

class USM {
 public:
  explicit USM(const OctetStr& local_engine_id);
  USM(const USM&) = delete;
  USM& operator=(const USM&) = delete;

  const OctetStr& get_local_engine_id() const { return local_engine_id_; }

  // Turns the pass phrases into keys localized to engine_id, once, and keeps
  // only the keys. A user of the same engine ID and name is replaced.
  UsmAddStatus add_user(const OctetStr& user_name, const OctetStr& security_name, int auth_protocol,
                        int priv_protocol, const OctetStr& auth_pass_phrase, const OctetStr& priv_pass_phrase,
                        const OctetStr& engine_id);
  bool delete_user(const OctetStr& engine_id, const OctetStr& user_name);
  // Null when no such user exists.
  std::shared_ptr<const UsmUser> find_user(const OctetStr& engine_id, const OctetStr& user_name) const;
  std::size_t user_count() const;

  UsmStatsCounters& stats() { return stats_; }
  const UsmStatsCounters& stats() const { return stats_; }

  // Writes the 12 octets of HMAC-96 at message + auth_offset, over the whole
  // message with those octets zero. False for a user without authentication.
  bool authenticate(const UsmUser& user, unsigned char* message, std::size_t length, std::size_t auth_offset) const;
  // Whether auth_params (auth_length octets at message + auth_offset) are the
  // digest of the message.
  bool verify(const UsmUser& user, const unsigned char* message, std::size_t length, std::size_t auth_offset,
              std::size_t auth_length) const;

  // Encrypts a ScopedPDU for one outgoing message; salt receives its
  // msgPrivacyParameters. False for a user without privacy.
  bool encrypt(const UsmUser& user, std::uint32_t engine_boots, const std::vector<unsigned char>& plaintext,
               std::vector<unsigned char>& ciphertext, unsigned char salt[kUsmDesSaltLength]);
  // False is a decryption error.
  bool decrypt(const UsmUser& user, const unsigned char* priv_params, std::size_t priv_params_length,
               const unsigned char* ciphertext, std::size_t length, std::vector<unsigned char>& plaintext) const;

 private:
  using UserKey = std::pair<OctetStr, OctetStr>;  // engine ID, user name

  std::uint32_t next_salt_counter();

  const OctetStr local_engine_id_;
  mutable std::shared_mutex users_mutex_;
  std::map<UserKey, std::shared_ptr<const UsmUser>> users_;
  UsmStatsCounters stats_;
  std::atomic<std::uint32_t> salt_counter_;
};

}  // namespace Snmp_pp
