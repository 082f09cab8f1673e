// Saved MIB data of the persistent groups: one text file per group in a
// folder ("config/" relative to the working directory by default), written to
// a fresh temporary file and renamed into place so that a crash never leaves a
// half-written file behind.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/saved_file.h"
#include "snmp/smi.h"

namespace Agentpp {

using namespace Snmp_pp;

// One saved item: keys and values are arbitrary octets (NULs and newlines
// included); the file format escapes them.
struct PersistentRecord {
  std::string key;
  std::string value;

  friend bool operator==(const PersistentRecord& a, const PersistentRecord& b) {
    return a.key == b.key && a.value == b.value;
  }
};
using PersistentRecords = std::vector<PersistentRecord>;

// The file's text: a header line, one "key value" line per record with both
// escaped, and a trailer with the record count and a CRC-32 of everything
// before it, so that truncation and garbage are told apart from data.
std::string encode_records(const PersistentRecords& records);
// False (records untouched) when the text is not a complete, intact file.
bool decode_records(const std::string& text, PersistentRecords& records);

// A saved value: its syntax and content as text. Supports the syntaxes the
// persistent groups hold (INTEGER, OCTET STRING, OBJECT IDENTIFIER).
std::string encode_value(const SnmpSyntax& value);
// A new value object, or null when the text is no supported value.
SnmpSyntax* decode_value(const std::string& text);

// Logs each kind of failed save once until a save succeeds again, so that a
// folder refusing every write does not add a line to the log at every SET.
class SaveFailureLog {
 public:
  void note(platform::SavedFileWrite result, const std::string& path);

 private:
  std::mutex lock_;
  unsigned logged_kinds_ = 0;
};

class PersistenceFolder {
 public:
  static constexpr const char* kDefaultFolder = "config/";

  explicit PersistenceFolder(std::string folder = kDefaultFolder);

  // Whether the folder exists; it is never created.
  bool exists() const;
  // Replaces the group's file with text; false when it fails, with a WARNING
  // entry each time, or through failures once per kind of failure.
  bool save(const std::string& group_name, const std::string& text) const;
  bool save(const std::string& group_name, const std::string& text, SaveFailureLog& failures) const;
  enum class Loaded { kNone, kUnreadable, kRead };
  // The group's file as it is. A file that cannot be read (not a regular
  // file, too large) is kept aside.
  Loaded load(const std::string& group_name, std::string& text) const;
  // Renames the group's unreadable file to its aside path, replacing an
  // older one there, so the next save does not destroy it; one WARNING
  // entry saying where it went.
  void keep_aside(const std::string& group_name) const;

  std::string file_path(const std::string& group_name) const;
  std::string aside_path(const std::string& group_name) const;

 private:
  std::string folder_;
};

}  // namespace Agentpp
