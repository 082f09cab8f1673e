// SNMP value types (RFC 2578 / RFC 3416 SMI): the polymorphic base every
// variable binding holds, and its concrete syntaxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef unsigned short u_short;

namespace Snmp_pp {

// Syntax codes are the BER tags the values travel under.
constexpr unsigned char sNMP_SYNTAX_INT32 = 0x02;
constexpr unsigned char sNMP_SYNTAX_OCTETS = 0x04;
constexpr unsigned char sNMP_SYNTAX_NULL = 0x05;
constexpr unsigned char sNMP_SYNTAX_OID = 0x06;
constexpr unsigned char sNMP_SYNTAX_IPADDR = 0x40;
constexpr unsigned char sNMP_SYNTAX_CNTR32 = 0x41;
constexpr unsigned char sNMP_SYNTAX_GAUGE32 = 0x42;
constexpr unsigned char sNMP_SYNTAX_TIMETICKS = 0x43;
constexpr unsigned char sNMP_SYNTAX_OPAQUE = 0x44;
constexpr unsigned char sNMP_SYNTAX_CNTR64 = 0x46;
constexpr unsigned char sNMP_SYNTAX_NOSUCHOBJECT = 0x80;
constexpr unsigned char sNMP_SYNTAX_NOSUCHINSTANCE = 0x81;
constexpr unsigned char sNMP_SYNTAX_ENDOFMIBVIEW = 0x82;

// RFC 3416 §3: an OID has at most 128 sub-identifiers.
constexpr std::size_t kMaxOidLength = 128;

class SnmpSyntax {
 public:
  virtual ~SnmpSyntax() = default;
  virtual unsigned char get_syntax() const = 0;
  virtual SnmpSyntax* clone() const = 0;
  // Same syntax and same value.
  virtual bool equals(const SnmpSyntax& other) const = 0;
  virtual std::string get_printable() const = 0;
  virtual bool valid() const { return true; }
};

// Binary-safe octet string; engine IDs and keys hold zero octets.
class OctetStr : public SnmpSyntax {
 public:
  OctetStr() = default;
  // Text without its terminating NUL; a null pointer gives the empty string.
  OctetStr(const char* text);
  OctetStr(const unsigned char* data, std::size_t length);
  explicit OctetStr(const std::string& bytes);

  unsigned char get_syntax() const override { return sNMP_SYNTAX_OCTETS; }
  SnmpSyntax* clone() const override { return new OctetStr(*this); }
  bool equals(const SnmpSyntax& other) const override;
  // Text when every octet prints, otherwise hex octets separated by blanks.
  std::string get_printable() const override;

  std::size_t len() const { return bytes_.size(); }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  const std::string& str() const { return bytes_; }

  friend bool operator==(const OctetStr& a, const OctetStr& b) { return a.bytes_ == b.bytes_; }
  friend bool operator!=(const OctetStr& a, const OctetStr& b) { return a.bytes_ != b.bytes_; }
  // Byte-wise and case-sensitive; a shorter prefix sorts first.
  friend bool operator<(const OctetStr& a, const OctetStr& b) { return a.bytes_ < b.bytes_; }

 private:
  std::string bytes_;
};

// Opaque (RFC 2578): an octet string under its own tag.
class Opaque : public OctetStr {
 public:
  using OctetStr::OctetStr;
  unsigned char get_syntax() const override { return sNMP_SYNTAX_OPAQUE; }
  SnmpSyntax* clone() const override { return new Opaque(*this); }
};

// Object identifier: up to 128 unsigned 32-bit sub-identifiers.
class Oid : public SnmpSyntax {
 public:
  Oid() = default;
  // Dotted text, a leading dot allowed; anything malformed gives an invalid, empty OID.
  Oid(const char* dotted);
  Oid(const std::uint32_t* subids, std::size_t count);

  unsigned char get_syntax() const override { return sNMP_SYNTAX_OID; }
  SnmpSyntax* clone() const override { return new Oid(*this); }
  bool equals(const SnmpSyntax& other) const override;
  std::string get_printable() const override;  // dotted, no leading dot
  bool valid() const override { return valid_; }

  std::size_t len() const { return subids_.size(); }
  std::uint32_t operator[](std::size_t i) const { return subids_[i]; }
  std::uint32_t& operator[](std::size_t i) { return subids_[i]; }
  // The last sub-identifier; 0 for an empty OID.
  std::uint32_t last() const { return subids_.empty() ? 0 : subids_.back(); }
  Oid& operator+=(std::uint32_t subid);
  Oid& operator+=(const Oid& tail);
  // Removes the last n sub-identifiers (all of them when n exceeds the length).
  void trim(std::size_t n = 1);
  // The first n sub-identifiers.
  Oid prefix(std::size_t n) const;
  // Whether other starts with every sub-identifier of this OID.
  bool is_root_of(const Oid& other) const {
    return subids_.size() <= other.subids_.size() && starts_with(other.subids_.data(), subids_.data(), subids_.size());
  }
  const std::vector<std::uint32_t>& subids() const { return subids_; }
  // Whether the first count sub-identifiers of a are those of prefix. Names
  // are short, so a plain loop beats a call to memcmp.
  static bool starts_with(const std::uint32_t* a, const std::uint32_t* prefix, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (a[i] != prefix[i]) return false;
    }
    return true;
  }
  // The order of OIDs on bare sub-identifier arrays. Lookups compare names
  // that share long prefixes, so the loop does one test per sub-identifier.
  static bool less(const std::uint32_t* a, std::size_t a_len, const std::uint32_t* b, std::size_t b_len) {
    const std::size_t common = a_len < b_len ? a_len : b_len;
    for (std::size_t i = 0; i < common; ++i) {
      if (a[i] != b[i]) return a[i] < b[i];
    }
    return a_len < b_len;
  }

  // Lexicographic on unsigned sub-identifiers; a prefix sorts first.
  friend bool operator==(const Oid& a, const Oid& b) { return a.subids_ == b.subids_; }
  friend bool operator!=(const Oid& a, const Oid& b) { return a.subids_ != b.subids_; }
  friend bool operator<(const Oid& a, const Oid& b) {
    return less(a.subids_.data(), a.subids_.size(), b.subids_.data(), b.subids_.size());
  }
  friend bool operator>(const Oid& a, const Oid& b) { return b < a; }
  friend bool operator<=(const Oid& a, const Oid& b) { return !(b < a); }
  friend bool operator>=(const Oid& a, const Oid& b) { return !(a < b); }

 protected:
  std::vector<std::uint32_t> subids_;
  bool valid_ = true;
};

class SnmpInt32 : public SnmpSyntax {
 public:
  SnmpInt32(std::int32_t value = 0) : value_(value) {}
  unsigned char get_syntax() const override { return sNMP_SYNTAX_INT32; }
  SnmpSyntax* clone() const override { return new SnmpInt32(*this); }
  bool equals(const SnmpSyntax& other) const override;
  std::string get_printable() const override;
  std::int32_t value() const { return value_; }
  operator std::int32_t() const { return value_; }

 private:
  std::int32_t value_;
};

// Common base of the unsigned 32-bit application types.
class SnmpUInt32 : public SnmpSyntax {
 public:
  SnmpUInt32(std::uint32_t value = 0) : value_(value) {}
  bool equals(const SnmpSyntax& other) const override;
  std::string get_printable() const override;
  std::uint32_t value() const { return value_; }
  operator std::uint32_t() const { return value_; }

 private:
  std::uint32_t value_;
};

class Counter32 : public SnmpUInt32 {
 public:
  using SnmpUInt32::SnmpUInt32;
  unsigned char get_syntax() const override { return sNMP_SYNTAX_CNTR32; }
  SnmpSyntax* clone() const override { return new Counter32(*this); }
};

class Gauge32 : public SnmpUInt32 {
 public:
  using SnmpUInt32::SnmpUInt32;
  unsigned char get_syntax() const override { return sNMP_SYNTAX_GAUGE32; }
  SnmpSyntax* clone() const override { return new Gauge32(*this); }
};

class TimeTicks : public SnmpUInt32 {
 public:
  using SnmpUInt32::SnmpUInt32;
  unsigned char get_syntax() const override { return sNMP_SYNTAX_TIMETICKS; }
  SnmpSyntax* clone() const override { return new TimeTicks(*this); }
};

class Counter64 : public SnmpSyntax {
 public:
  Counter64(std::uint64_t value = 0) : value_(value) {}
  unsigned char get_syntax() const override { return sNMP_SYNTAX_CNTR64; }
  SnmpSyntax* clone() const override { return new Counter64(*this); }
  bool equals(const SnmpSyntax& other) const override;
  std::string get_printable() const override;
  std::uint64_t value() const { return value_; }
  operator std::uint64_t() const { return value_; }

 private:
  std::uint64_t value_;
};

class IpAddress : public SnmpSyntax {
 public:
  IpAddress() = default;
  // Four octets in network order.
  explicit IpAddress(const unsigned char octets[4]);
  unsigned char get_syntax() const override { return sNMP_SYNTAX_IPADDR; }
  SnmpSyntax* clone() const override { return new IpAddress(*this); }
  bool equals(const SnmpSyntax& other) const override;
  std::string get_printable() const override;  // dotted quad
  const unsigned char* octets() const { return octets_; }

 private:
  unsigned char octets_[4] = {0, 0, 0, 0};
};

// NULL, and the SNMPv2 exception values noSuchObject, noSuchInstance and
// endOfMibView, which carry no content and differ only in their tag.
class Null : public SnmpSyntax {
 public:
  explicit Null(unsigned char tag = sNMP_SYNTAX_NULL) : tag_(tag) {}
  unsigned char get_syntax() const override { return tag_; }
  SnmpSyntax* clone() const override { return new Null(*this); }
  bool equals(const SnmpSyntax& other) const override;
  std::string get_printable() const override;

 private:
  unsigned char tag_;
};

bool is_exception_syntax(unsigned char syntax);

}  // namespace Snmp_pp
