// Saved MIB data of the persistent groups: one text file per group in a
// folder ("config/" relative to the working directory by default), written to
// a temporary name and renamed into place so that a crash never leaves a
// half-written file behind.
#pragma once

#include <string>
#include <vector>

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

class PersistenceFolder {
 public:
  static constexpr const char* kDefaultFolder = "config/";

  explicit PersistenceFolder(std::string folder = kDefaultFolder);

  // Whether the folder exists; it is never created.
  bool exists() const;
  // Replaces the group's file with text; a WARNING entry and false when it fails.
  bool save(const std::string& group_name, const std::string& text) const;
  // The group's file as it is: false when there is none, false with a
  // WARNING entry when it cannot be read.
  bool load(const std::string& group_name, std::string& text) const;

  std::string file_path(const std::string& group_name) const;
  std::string temporary_path(const std::string& group_name) const;

 private:
  std::string folder_;
};

}  // namespace Agentpp
