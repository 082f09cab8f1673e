#include "snmp/smi.h"

#include <cstdio>
#include <cstring>

namespace Snmp_pp {

namespace {

bool is_printable_text(const std::string& bytes) {
  for (unsigned char c : bytes) {
    if (c < 0x20 || c > 0x7E) {
      if (c != '\t' && c != '\n' && c != '\r') return false;
    }
  }
  return true;
}

std::string hex_octets(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 0x0F];
  }
  return text;
}

// Parses one decimal sub-identifier at text; false when there is no digit or
// the value passes 2^32-1.
bool parse_subid(const char*& text, std::uint32_t& subid) {
  if (*text < '0' || *text > '9') return false;
  std::uint64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(*text - '0');
    if (value > 0xFFFFFFFFull) return false;
    ++text;
  }
  subid = static_cast<std::uint32_t>(value);
  return true;
}

bool parse_dotted(const char* text, std::vector<std::uint32_t>& subids) {
  if (*text == '.') ++text;
  if (*text == '\0') return true;
  while (true) {
    std::uint32_t subid = 0;
    if (!parse_subid(text, subid)) return false;
    if (subids.size() == kMaxOidLength) return false;
    subids.push_back(subid);
    if (*text == '\0') return true;
    if (*text != '.') return false;
    ++text;
  }
}

}  // namespace

// ---- OctetStr ----

OctetStr::OctetStr(const char* text) : bytes_(text ? text : "") {}

OctetStr::OctetStr(const unsigned char* data, std::size_t length)
    : bytes_(data ? std::string(reinterpret_cast<const char*>(data), length) : std::string()) {}

OctetStr::OctetStr(const std::string& bytes) : bytes_(bytes) {}

bool OctetStr::equals(const SnmpSyntax& other) const {
  if (other.get_syntax() != get_syntax()) return false;
  const OctetStr* same = dynamic_cast<const OctetStr*>(&other);
  return same && same->bytes_ == bytes_;
}

std::string OctetStr::get_printable() const {
  return is_printable_text(bytes_) ? bytes_ : hex_octets(bytes_);
}

// ---- Oid ----

Oid::Oid(const char* dotted) {
  if (!dotted) return;
  if (!parse_dotted(dotted, subids_)) {
    subids_.clear();
    valid_ = false;
  }
}

Oid::Oid(const std::uint32_t* subids, std::size_t count) {
  if (subids && count) subids_.assign(subids, subids + count);
}

bool Oid::equals(const SnmpSyntax& other) const {
  if (other.get_syntax() != sNMP_SYNTAX_OID) return false;
  const Oid* same = dynamic_cast<const Oid*>(&other);
  return same && same->subids_ == subids_ && same->valid_ == valid_;
}

std::string Oid::get_printable() const {
  std::string text;
  text.reserve(subids_.size() * 4);
  char number[16];
  for (std::size_t i = 0; i < subids_.size(); ++i) {
    if (i) text += '.';
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(subids_[i]));
    text += number;
  }
  return text;
}

Oid& Oid::operator+=(std::uint32_t subid) {
  subids_.push_back(subid);
  return *this;
}

Oid& Oid::operator+=(const Oid& tail) {
  subids_.insert(subids_.end(), tail.subids_.begin(), tail.subids_.end());
  return *this;
}

void Oid::trim(std::size_t n) {
  subids_.resize(n >= subids_.size() ? 0 : subids_.size() - n);
}

Oid Oid::prefix(std::size_t n) const {
  if (n >= subids_.size()) return *this;
  return Oid(subids_.data(), n);
}

// ---- integers ----

bool SnmpInt32::equals(const SnmpSyntax& other) const {
  if (other.get_syntax() != sNMP_SYNTAX_INT32) return false;
  const SnmpInt32* same = dynamic_cast<const SnmpInt32*>(&other);
  return same && same->value_ == value_;
}

std::string SnmpInt32::get_printable() const { return std::to_string(value_); }

bool SnmpUInt32::equals(const SnmpSyntax& other) const {
  if (other.get_syntax() != get_syntax()) return false;
  const SnmpUInt32* same = dynamic_cast<const SnmpUInt32*>(&other);
  return same && same->value_ == value_;
}

std::string SnmpUInt32::get_printable() const { return std::to_string(value_); }

bool Counter64::equals(const SnmpSyntax& other) const {
  if (other.get_syntax() != sNMP_SYNTAX_CNTR64) return false;
  const Counter64* same = dynamic_cast<const Counter64*>(&other);
  return same && same->value_ == value_;
}

std::string Counter64::get_printable() const { return std::to_string(value_); }

// ---- IpAddress ----

IpAddress::IpAddress(const unsigned char octets[4]) { std::memcpy(octets_, octets, 4); }

bool IpAddress::equals(const SnmpSyntax& other) const {
  if (other.get_syntax() != sNMP_SYNTAX_IPADDR) return false;
  const IpAddress* same = dynamic_cast<const IpAddress*>(&other);
  return same && std::memcmp(same->octets_, octets_, 4) == 0;
}

std::string IpAddress::get_printable() const {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets_[0], octets_[1], octets_[2], octets_[3]);
  return text;
}

// ---- Null and the exception values ----

bool Null::equals(const SnmpSyntax& other) const {
  return other.get_syntax() == tag_ && dynamic_cast<const Null*>(&other) != nullptr;
}

std::string Null::get_printable() const {
  switch (tag_) {
    case sNMP_SYNTAX_NOSUCHOBJECT:
      return "noSuchObject";
    case sNMP_SYNTAX_NOSUCHINSTANCE:
      return "noSuchInstance";
    case sNMP_SYNTAX_ENDOFMIBVIEW:
      return "endOfMibView";
    default:
      return "NULL";
  }
}

bool is_exception_syntax(unsigned char syntax) {
  return syntax == sNMP_SYNTAX_NOSUCHOBJECT || syntax == sNMP_SYNTAX_NOSUCHINSTANCE ||
         syntax == sNMP_SYNTAX_ENDOFMIBVIEW;
}

}  // namespace Snmp_pp
