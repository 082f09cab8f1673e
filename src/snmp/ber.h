// BER (X.690) as SNMP uses it (RFC 1157, RFC 3416, RFC 3417): definite
// lengths, minimal two's-complement integers, the SMI application types and
// the PDU layout. The reader checks every length against its container and
// never recurses, so any byte string either decodes or gives an error status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "snmp/pdu.h"
#include "snmp/smi.h"

namespace Snmp_pp {

// Universal tags beside the syntax codes of smi.h.
constexpr unsigned char BER_INTEGER = 0x02;
constexpr unsigned char BER_OCTET_STRING = 0x04;
constexpr unsigned char BER_NULL = 0x05;
constexpr unsigned char BER_OID = 0x06;
constexpr unsigned char BER_SEQUENCE = 0x30;

enum BerStatus : int {
  BER_OK = 0,
  BER_TRUNCATED = -1,      // a header or contents run past their container
  BER_BAD_TAG = -2,        // a tag other than the one expected, or unknown
  BER_BAD_LENGTH = -3,     // indefinite, too long for its type, or zero where content is needed
  BER_BAD_VALUE = -4,      // contents that are non-minimal or out of range
  BER_TRAILING_DATA = -5,  // octets left after the last element of a container
  BER_UNSUPPORTED = -6,    // well-formed, but not handled here (the SNMPv1 Trap PDU)
  BER_ENCODE_ERROR = -7,   // a value that has no encoding (an invalid OID, an unknown syntax)
};

// Reads elements one after the other from a buffer it does not own. After an
// error the reader's position is unspecified; callers stop at the first error.
class BerReader {
 public:
  BerReader();
  BerReader(const unsigned char* data, std::size_t size);

  bool at_end() const { return pos_ == end_; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  // Where the next element starts (the v3 layer locates authentication fields by it).
  const unsigned char* position() const { return pos_; }
  BerStatus expect_end() const { return at_end() ? BER_OK : BER_TRAILING_DATA; }

  BerStatus peek_tag(unsigned char& tag) const;
  // Reads a tag and a definite length that fits in what remains; the reader
  // then stands at the contents.
  BerStatus read_header(unsigned char& tag, std::size_t& length);
  // A whole element of any tag; contents point into the buffer.
  BerStatus read_element(unsigned char& tag, const unsigned char*& contents, std::size_t& length);
  // A constructed element with the given tag; contents reads its inside.
  BerStatus read_constructed(unsigned char tag, BerReader& contents);
  BerStatus read_sequence(BerReader& contents) { return read_constructed(BER_SEQUENCE, contents); }

  BerStatus read_integer(std::int32_t& value, unsigned char tag = BER_INTEGER);
  // Counter32, Gauge32, TimeTicks: 0..2^32-1 in up to five octets.
  BerStatus read_unsigned(std::uint32_t& value, unsigned char tag);
  BerStatus read_counter64(std::uint64_t& value, unsigned char tag = sNMP_SYNTAX_CNTR64);
  // Contents point into the buffer; nothing is copied.
  BerStatus read_octets(const unsigned char*& data, std::size_t& length,
                        unsigned char tag = BER_OCTET_STRING);
  BerStatus read_octet_string(OctetStr& value, unsigned char tag = BER_OCTET_STRING);
  BerStatus read_null(unsigned char tag = BER_NULL);
  BerStatus read_oid(Oid& value);
  // Any value syntax of smi.h, as a new object of its class.
  BerStatus read_value(std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_varbind(Vb& vb);
  BerStatus read_varbind_list(std::vector<Vb>& vbs);
  // Any PDU but the SNMPv1 Trap (BER_UNSUPPORTED); the PDU must end its container.
  BerStatus read_pdu(Pdu& pdu);

 private:
  BerStatus read_length(std::size_t& length);
  // An element that must carry tag, primitive or constructed.
  BerStatus read_tagged(unsigned char tag, const unsigned char*& contents, std::size_t& length);
  BerStatus read_int32_value(std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_string_value(unsigned char tag, std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_null_value(unsigned char tag, std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_oid_value(std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_ip_address_value(std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_unsigned_value(unsigned char tag, std::unique_ptr<SnmpSyntax>& value);
  BerStatus read_counter64_value(std::unique_ptr<SnmpSyntax>& value);

  const unsigned char* pos_;
  const unsigned char* end_;
};

// Appends elements to a caller's buffer, which keeps its capacity from one
// message to the next. Constructed elements reserve one length octet and
// move their contents only when the length needs the long form. After an
// error the buffer holds a partial element and is to be discarded.
class BerWriter {
 public:
  explicit BerWriter(std::vector<unsigned char>& out) : out_(out) {}

  std::size_t size() const { return out_.size(); }

  // Starts a constructed element; pass the returned mark to end_constructed.
  // With BER_OCTET_STRING it wraps encoded contents in an OCTET STRING, as
  // msgSecurityParameters needs (RFC 3412 §6).
  std::size_t begin_constructed(unsigned char tag);
  std::size_t begin_sequence() { return begin_constructed(BER_SEQUENCE); }
  void end_constructed(std::size_t mark);

  void write_integer(std::int32_t value, unsigned char tag = BER_INTEGER);
  void write_unsigned(std::uint32_t value, unsigned char tag);
  void write_counter64(std::uint64_t value, unsigned char tag = sNMP_SYNTAX_CNTR64);
  void write_octets(const unsigned char* data, std::size_t length,
                    unsigned char tag = BER_OCTET_STRING);
  void write_null(unsigned char tag = BER_NULL);
  // Fails for OIDs with fewer than two or more than 128 sub-identifiers, or
  // first arcs that have no encoding (X.690 §8.19.4).
  BerStatus write_oid(const Oid& oid);
  BerStatus write_value(const SnmpSyntax& value);
  BerStatus write_varbind_list(const std::vector<Vb>& vbs);
  BerStatus write_pdu(const Pdu& pdu);

 private:
  // Grows the buffer by octets and gives where they start.
  unsigned char* append(std::size_t octets);
  static void put_big_endian(unsigned char* at, std::uint64_t value, unsigned octets);
  // Writes a tag and definite length at at; gives where the contents start.
  static unsigned char* put_header(unsigned char* at, unsigned char tag, std::size_t length);

  std::vector<unsigned char>& out_;
};

// Octets the writer appends for an OID or a value, without writing them;
// 0 where it would refuse to write (an element it cannot encode adds
// nothing).
std::size_t encoded_oid_size(const Oid& oid);
std::size_t encoded_value_size(const SnmpSyntax& value);
// Octets one binding takes in a variable-binding list.
std::size_t encoded_varbind_size(const Vb& vb);

}  // namespace Snmp_pp
