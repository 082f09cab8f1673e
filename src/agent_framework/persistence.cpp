#include "agent_framework/persistence.h"

#include <boost/crc.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "agent_framework/framework_log.h"
#include "platform/regular_file.h"

namespace Agentpp {

namespace {

constexpr const char* kHeaderLine = "hostprobe-mib-data 1\n";
constexpr const char* kTrailerWord = "end ";
constexpr const char* kFileSuffix = ".txt";
constexpr const char* kAsideSuffix = ".bad";
// Saved groups hold a few hundred rows at most; anything much larger is not ours.
constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

constexpr char kHexDigits[] = "0123456789abcdef";

void warn(const char* text, const std::string& path) { log_framework(WARNING_LOG | 1, text, path); }

const char* failure_text(platform::SavedFileWrite result) {
  switch (result) {
    case platform::SavedFileWrite::kNotCreated:
      return "Cannot create a temporary file for saved MIB data beside ";
    case platform::SavedFileWrite::kNotWritten:
      return "Cannot write saved MIB data beside ";
    case platform::SavedFileWrite::kNotFlushed:
      return "Cannot flush saved MIB data to disk beside ";
    default:
      return "Cannot replace saved MIB data in ";
  }
}

// Every octet outside the printable range, the blank (our separator) and the
// backslash become escapes, so a line holds exactly one key and one value.
void append_escaped(const std::string& bytes, std::string& out) {
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0F];
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescape(const std::string& text, std::size_t begin, std::size_t end, std::string& out) {
  out.clear();
  for (std::size_t i = begin; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7F) return false;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (i + 1 < end && text[i + 1] == '\\') {
      out += '\\';
      i += 1;
      continue;
    }
    if (i + 3 >= end || text[i + 1] != 'x') return false;
    const int high = hex_value(text[i + 2]);
    const int low = hex_value(text[i + 3]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return true;
}

std::uint32_t crc_of(const char* data, std::size_t length) {
  boost::crc_32_type crc;
  crc.process_bytes(data, length);
  return crc.checksum();
}

std::string trailer_line(std::size_t count, std::uint32_t crc) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%zu %08x\n", kTrailerWord, count, static_cast<unsigned>(crc));
  return line;
}

bool decode_record_line(const std::string& text, std::size_t begin, std::size_t end, PersistentRecord& record) {
  const std::size_t blank = text.find(' ', begin);
  if (blank == std::string::npos || blank >= end) return false;
  return unescape(text, begin, blank, record.key) && unescape(text, blank + 1, end, record.value);
}

// The body is everything between the header and the trailer line.
bool decode_body(const std::string& text, std::size_t begin, std::size_t end, PersistentRecords& records) {
  std::size_t line_begin = begin;
  while (line_begin < end) {
    const std::size_t line_end = text.find('\n', line_begin);
    if (line_end == std::string::npos || line_end >= end) return false;
    PersistentRecord record;
    if (!decode_record_line(text, line_begin, line_end, record)) return false;
    records.push_back(std::move(record));
    line_begin = line_end + 1;
  }
  return true;
}

bool parse_int32(const std::string& text, std::size_t begin, std::int32_t& value) {
  if (begin >= text.size() || text.find('\0', begin) != std::string::npos) return false;
  // Only what encode_value writes: an optional minus and digits.
  if (text[begin] != '-' && (text[begin] < '0' || text[begin] > '9')) return false;
  const char* start = text.c_str() + begin;
  char* stop = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(start, &stop, 10);
  if (errno != 0 || *stop != '\0' || stop == start) return false;
  if (parsed < std::numeric_limits<std::int32_t>::min() || parsed > std::numeric_limits<std::int32_t>::max())
    return false;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

}  // namespace

std::string encode_records(const PersistentRecords& records) {
  std::string text = kHeaderLine;
  for (const PersistentRecord& record : records) {
    append_escaped(record.key, text);
    text += ' ';
    append_escaped(record.value, text);
    text += '\n';
  }
  text += trailer_line(records.size(), crc_of(text.data(), text.size()));
  return text;
}

bool decode_records(const std::string& text, PersistentRecords& records) {
  const std::string header = kHeaderLine;
  if (text.compare(0, header.size(), header) != 0) return false;
  if (text.empty() || text.back() != '\n') return false;
  const std::size_t trailer_begin = text.rfind('\n', text.size() - 2) + 1;
  if (trailer_begin < header.size()) return false;

  PersistentRecords decoded;
  if (!decode_body(text, header.size(), trailer_begin, decoded)) return false;
  const std::string expected = trailer_line(decoded.size(), crc_of(text.data(), trailer_begin));
  if (text.compare(trailer_begin, std::string::npos, expected) != 0) return false;
  records = std::move(decoded);
  return true;
}

std::string encode_value(const SnmpSyntax& value) {
  switch (value.get_syntax()) {
    case sNMP_SYNTAX_INT32:
      return "i:" + value.get_printable();
    case sNMP_SYNTAX_OCTETS:
      return "s:" + static_cast<const OctetStr&>(value).str();
    case sNMP_SYNTAX_OID:
      return "o:" + value.get_printable();
    default:
      return std::string();
  }
}

SnmpSyntax* decode_value(const std::string& text) {
  if (text.size() < 2 || text[1] != ':') return nullptr;
  switch (text[0]) {
    case 'i': {
      std::int32_t number = 0;
      return parse_int32(text, 2, number) ? new SnmpInt32(number) : nullptr;
    }
    case 's':
      return new OctetStr(text.substr(2));
    case 'o': {
      if (text.find('\0') != std::string::npos) return nullptr;
      Oid oid(text.c_str() + 2);
      return oid.valid() ? new Oid(oid) : nullptr;
    }
    default:
      return nullptr;
  }
}

void SaveFailureLog::note(platform::SavedFileWrite result, const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (result == platform::SavedFileWrite::kWritten) {
    logged_kinds_ = 0;
    return;
  }
  const unsigned kind = 1u << static_cast<unsigned>(result);
  if ((logged_kinds_ & kind) != 0) return;
  logged_kinds_ |= kind;
  warn(failure_text(result), path);
}

PersistenceFolder::PersistenceFolder(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

bool PersistenceFolder::exists() const {
  std::error_code error;
  return std::filesystem::is_directory(folder_, error);
}

std::string PersistenceFolder::file_path(const std::string& group_name) const {
  return folder_ + group_name + kFileSuffix;
}

std::string PersistenceFolder::aside_path(const std::string& group_name) const {
  return file_path(group_name) + kAsideSuffix;
}

bool PersistenceFolder::save(const std::string& group_name, const std::string& text) const {
  SaveFailureLog every_failure;
  return save(group_name, text, every_failure);
}

bool PersistenceFolder::save(const std::string& group_name, const std::string& text,
                             SaveFailureLog& failures) const {
  const std::string target = file_path(group_name);
  const platform::SavedFileWrite result = platform::replaceSavedFile(target, text);
  failures.note(result, target);
  return result == platform::SavedFileWrite::kWritten;
}

PersistenceFolder::Loaded PersistenceFolder::load(const std::string& group_name, std::string& text) const {
  switch (platform::readRegularFile(file_path(group_name), kMaxFileSize, text)) {
    case platform::RegularFileRead::kRead:
      return Loaded::kRead;
    case platform::RegularFileRead::kMissing:
      return Loaded::kNone;
    default:
      keep_aside(group_name);
      return Loaded::kUnreadable;
  }
}

void PersistenceFolder::keep_aside(const std::string& group_name) const {
  if (platform::moveSavedFile(file_path(group_name), aside_path(group_name))) {
    warn("Saved MIB data unreadable, skipped; kept as ", aside_path(group_name));
  } else {
    warn("Saved MIB data unreadable, skipped; it could not be kept aside: ", file_path(group_name));
  }
}

}  // namespace Agentpp
