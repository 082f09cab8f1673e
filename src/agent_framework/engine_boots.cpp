#include "agent_framework/engine_boots.h"

#include <algorithm>
#include <memory>

#include "agent_framework/framework_log.h"

namespace Agentpp {

namespace {

// 2020-01-01T00:00:00Z.
constexpr std::int64_t kClockEpoch = 1577836800;
// The record's key is the object's OID, as in the groups' files.
constexpr const char* kEngineBootsOid = "1.3.6.1.6.3.10.2.1.2.0";

std::string encode_boots(std::uint32_t boots) {
  const SnmpInt32 value(static_cast<std::int32_t>(boots));
  return encode_records({PersistentRecord{kEngineBootsOid, encode_value(value)}});
}

// False unless text is one record of a count from 0 to the maximum.
bool decode_boots(const std::string& text, std::uint32_t& boots) {
  PersistentRecords records;
  if (!decode_records(text, records) || records.size() != 1 || records[0].key != kEngineBootsOid) return false;
  const std::unique_ptr<SnmpSyntax> value(decode_value(records[0].value));
  if (value == nullptr || value->get_syntax() != sNMP_SYNTAX_INT32) return false;
  const std::int32_t saved = static_cast<const SnmpInt32&>(*value).value();
  if (saved < 0) return false;
  boots = static_cast<std::uint32_t>(saved);
  return true;
}

std::uint32_t after(std::uint32_t saved) { return saved >= kMaxEngineBoots ? kMaxEngineBoots : saved + 1; }

std::uint32_t boots_from_file(const PersistenceFolder& folder, std::int64_t unix_seconds) {
  std::string text;
  std::uint32_t saved = 0;
  switch (folder.load(kEngineBootsName, text)) {
    case PersistenceFolder::Loaded::kNone:
      return 1;
    case PersistenceFolder::Loaded::kRead:
      if (decode_boots(text, saved)) return after(saved);
      folder.keep_aside(kEngineBootsName);
      break;
    case PersistenceFolder::Loaded::kUnreadable:
      break;
  }
  // The count reached is lost; the clock's count is larger than any reached
  // by fewer than one start a second.
  return clock_engine_boots(unix_seconds);
}

}  // namespace

std::uint32_t clock_engine_boots(std::int64_t unix_seconds) {
  const std::int64_t seconds = unix_seconds - kClockEpoch;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 1, kMaxEngineBoots));
}

std::uint32_t next_engine_boots(const PersistenceFolder& folder, std::int64_t unix_seconds) {
  const std::uint32_t boots = boots_from_file(folder, unix_seconds);
  const std::string path = folder.file_path(kEngineBootsName);
  if (platform::replaceSavedFile(path, encode_boots(boots)) == platform::SavedFileWrite::kWritten) return boots;
  log_framework(WARNING_LOG | 1, "The SNMPv3 boot count cannot be saved; it follows the clock this start: ", path);
  return std::max(boots, clock_engine_boots(unix_seconds));
}

}  // namespace Agentpp
