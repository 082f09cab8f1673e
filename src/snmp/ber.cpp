/*
 * Decodes and encodes SNMP PDUs in BER. BerReader walks a bounded range of octets, and each read
 * checks the tag, a definite length and the minimal form, then moves past the element; a
 * constructed element is read through a sub-reader limited to its contents. BerWriter appends to
 * out_: a constructed element reserves one length octet, and end_constructed patches it, inserting
 * more octets once the length reaches 0x80. The size functions give, without writing, the octet
 * counts the writer produces, or 0 for a value it would refuse.
 */
#include "snmp/ber.h"

#include <cstring>

namespace Snmp_pp {

namespace {

// A non-null address for empty buffers, so pointer arithmetic stays defined.
const unsigned char kEmpty[1] = {0};

// PDU tags are taken as the contiguous range from GET to REPORT.
bool is_pdu_tag(unsigned char tag) { return tag >= sNMP_PDU_GET && tag <= sNMP_PDU_REPORT; }

// X.690 §8.3.2: the first nine bits of an integer's contents must not be all
// zeros or all ones.
bool is_minimal_integer(const unsigned char* contents, std::size_t length) {
  // With fewer than two octets there is no ninth bit to compare.
  if (length < 2) return true;
  // For example, 00 7F is refused because 7F alone means 127; 00 80 is needed for 128.
  if (contents[0] == 0x00 && (contents[1] & 0x80) == 0) return false;
  // For example, FF 80 is refused because 80 alone already means -128.
  if (contents[0] == 0xFF && (contents[1] & 0x80) != 0) return false;
  return true;
}

// Reads a non-negative integer of at most max_octets octets whose value must
// fit in 64 bits; a leading 0x00 is counted in max_octets.
BerStatus decode_non_negative(const unsigned char* contents, std::size_t length,
                              std::size_t max_octets, std::uint64_t& value) {
  if (length == 0) return BER_BAD_LENGTH;
  // max_octets includes a possible leading 0x00, so a 32-bit value allows 5 octets only in the
  // form 00 xx xx xx xx.
  if (length > max_octets) return BER_BAD_LENGTH;
  if (!is_minimal_integer(contents, length)) return BER_BAD_VALUE;
  // A set top bit in the first octet would make the value negative.
  if (contents[0] & 0x80) return BER_BAD_VALUE;
  // A full-width integer is allowed only when its first octet is zero padding. That keeps the
  // value within max_octets - 1 octets, so 9 octets still fit 64 bits.
  if (length == max_octets && contents[0] != 0x00) return BER_BAD_VALUE;
  std::uint64_t result = 0;
  for (std::size_t i = 0; i < length; ++i) result = (result << 8) | contents[i];
  value = result;
  return BER_OK;
}

// Number of octets of the minimal two's-complement form of value.
unsigned signed_octets(std::int64_t value) {
  // Grows until value lies in [-2^(8n-1), 2^(8n-1)). For example, 128 needs 2 octets while -128
  // fits in 1. The loop stops at 8, where any int64 fits, so the shift never reaches bit 63.
  unsigned octets = 1;
  while (octets < 8) {
    const std::int64_t limit = std::int64_t{1} << (octets * 8 - 1);
    if (value >= -limit && value < limit) break;
    ++octets;
  }
  return octets;
}

unsigned unsigned64_octets(std::uint64_t value) {
  unsigned octets = 1;
  while (octets < 9 && (value >> (octets * 8 - 1)) != 0) ++octets;
  return octets;
}

unsigned length_octets(std::size_t length) {
  // Octets of the long-form length field. For example, 300 needs 2. The cap at sizeof(std::size_t)
  // keeps the shift below the width of the type.
  unsigned octets = 1;
  while (octets < sizeof(std::size_t) && (length >> (8 * octets)) != 0) ++octets;
  return octets;
}

unsigned subid_octets(std::uint32_t subid) {
  // Base-128 octets of a sub-identifier; 5 suffice for 32 bits. For example, 200 needs 2.
  unsigned octets = 1;
  while (octets < 5 && (subid >> (7 * octets)) != 0) ++octets;
  return octets;
}

// Octets of an element with contents octets long: tag, length, contents.
std::size_t element_size(std::size_t contents) {
  // Short length form below 128, else one count octet plus the length octets. For example, 200
  // contents octets give 1 + 2 + 200 = 203.
  return 1 + (contents < 0x80 ? 1 : 1 + length_octets(contents)) + contents;
}

// Whether an OID has a BER form (X.690 §8.19.4).
bool is_encodable_oid(const Oid& oid) {
  // The arc count is capped at kMaxOidLength because the reader and writer use fixed arrays of
  // that size.
  const std::size_t count = oid.len();
  if (!oid.valid() || count < 2 || count > kMaxOidLength) return false;
  if (oid[0] > 2) return false;
  // Under arc 0 or 1, the second arc must stay below 40 so that 40 * first + second decodes back
  // to the same pair.
  if (oid[0] < 2 && oid[1] >= 40) return false;
  // Under arc 2, 80 + second must still fit in 32 bits.
  return !(oid[0] == 2 && oid[1] > 0xFFFFFFFFu - 80);
}

// The first two arcs share one sub-identifier.
std::uint32_t encoded_subid(const Oid& oid, std::size_t i) { return i == 1 ? oid[0] * 40 + oid[1] : oid[i]; }

std::size_t oid_contents_length(const Oid& oid) {
  std::size_t length = 0;
  for (std::size_t i = 1; i < oid.len(); ++i) {
    const std::uint32_t subid = encoded_subid(oid, i);
    // Repeats the sizing write_oid does, so encoded_oid_size matches the octets actually written.
    length += subid < 0x80 ? 1 : subid_octets(subid);
  }
  return length;
}

// Reads one base-128 sub-identifier and leaves p after it. The caller must ensure p < end, because
// the first octet is looked at before the loop.
BerStatus decode_subid(const unsigned char*& p, const unsigned char* end, std::uint32_t& subid) {
  // 0x80 as a first octet is a leading zero septet.
  if (*p == 0x80) return BER_BAD_VALUE;  // non-minimal leading octet
  std::uint32_t value = 0;
  while (p < end) {
    const unsigned char octet = *p++;
    // Refuses the octet when a further 7-bit shift would push bits out of 32.
    if (value > (0xFFFFFFFFu >> 7)) return BER_BAD_VALUE;
    value = (value << 7) | (octet & 0x7F);
    if ((octet & 0x80) == 0) {
      subid = value;
      return BER_OK;
    }
  }
  return BER_BAD_VALUE;  // the last sub-identifier is cut
}

}  // namespace

// ---------------------------------------------------------------- reader

BerReader::BerReader() : pos_(kEmpty), end_(kEmpty) {}

// A null data pointer gives an empty reader over kEmpty, whatever size is.
BerReader::BerReader(const unsigned char* data, std::size_t size)
    : pos_(data ? data : kEmpty), end_(data ? data + size : kEmpty) {}

// Looks without consuming, so the reader stays at the tag.
BerStatus BerReader::peek_tag(unsigned char& tag) const {
  if (at_end()) return BER_TRUNCATED;
  tag = *pos_;
  return BER_OK;
}

// Consumes the length octets and checks that the whole contents lie within the reader, so later
// reads never step past end_.
BerStatus BerReader::read_length(std::size_t& length) {
  if (at_end()) return BER_TRUNCATED;
  const unsigned char first = *pos_++;
  if (first < 0x80) {
    length = first;
  } else {
    const std::size_t octets = first & 0x7F;
    if (octets == 0) return BER_BAD_LENGTH;  // indefinite form
    if (octets > 8) return BER_BAD_LENGTH;
    if (octets > remaining()) return BER_TRUNCATED;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < octets; ++i) value = (value << 8) | *pos_++;
    // Checked while still 64-bit, so a huge length cannot wrap when narrowed to a 32-bit
    // std::size_t.
    if (value > remaining()) return BER_TRUNCATED;
    length = static_cast<std::size_t>(value);
  }
  // The short form is checked here; the long form has already been bounded.
  return length > remaining() ? BER_TRUNCATED : BER_OK;
}

BerStatus BerReader::read_header(unsigned char& tag, std::size_t& length) {
  if (at_end()) return BER_TRUNCATED;
  tag = *pos_++;
  // Low five bits all set mark a multi-octet tag number.
  if ((tag & 0x1F) == 0x1F) return BER_BAD_TAG;  // high tag numbers: never in SNMP
  return read_length(length);
}

// contents points into the caller's buffer, which must outlive its use; the reader then moves past
// the contents.
BerStatus BerReader::read_element(unsigned char& tag, const unsigned char*& contents,
                                  std::size_t& length) {
  const BerStatus status = read_header(tag, length);
  if (status != BER_OK) return status;
  contents = pos_;
  pos_ += length;
  return BER_OK;
}

BerStatus BerReader::read_tagged(unsigned char tag, const unsigned char*& contents,
                                    std::size_t& length) {
  unsigned char found = 0;
  if (at_end()) return BER_TRUNCATED;
  // The whole tag octet must match, class and constructed bit included. On a mismatch the position
  // does not move.
  if (*pos_ != tag) return BER_BAD_TAG;
  return read_element(found, contents, length);
}

// The parent moves past the whole element, and contents becomes a reader limited to its contents
// octets.
BerStatus BerReader::read_constructed(unsigned char tag, BerReader& contents) {
  const unsigned char* start = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(tag, start, length);
  if (status != BER_OK) return status;
  contents = BerReader(start, length);
  return BER_OK;
}

BerStatus BerReader::read_integer(std::int32_t& value, unsigned char tag) {
  const unsigned char* contents = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(tag, contents, length);
  if (status != BER_OK) return status;
  if (length == 0 || length > 4) return BER_BAD_LENGTH;
  if (!is_minimal_integer(contents, length)) return BER_BAD_VALUE;
  // Starts from all ones for a negative value so the sign extends. For example, FF 7F gives
  // 0xFFFFFF7F, which is -129.
  std::uint32_t bits = (contents[0] & 0x80) ? 0xFFFFFFFFu : 0u;
  for (std::size_t i = 0; i < length; ++i) bits = (bits << 8) | contents[i];
  value = static_cast<std::int32_t>(bits);
  return BER_OK;
}

BerStatus BerReader::read_unsigned(std::uint32_t& value, unsigned char tag) {
  const unsigned char* contents = nullptr;
  std::size_t length = 0;
  BerStatus status = read_tagged(tag, contents, length);
  if (status != BER_OK) return status;
  std::uint64_t wide = 0;
  // 5 octets let a value of 2^31 or more carry its leading 00.
  status = decode_non_negative(contents, length, 5, wide);
  if (status != BER_OK) return status;
  // Lossless, because decode_non_negative leaves at most 4 value octets.
  value = static_cast<std::uint32_t>(wide);
  return BER_OK;
}

BerStatus BerReader::read_counter64(std::uint64_t& value, unsigned char tag) {
  const unsigned char* contents = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(tag, contents, length);
  if (status != BER_OK) return status;
  return decode_non_negative(contents, length, 9, value);
}

BerStatus BerReader::read_octets(const unsigned char*& data, std::size_t& length,
                                 unsigned char tag) {
  return read_tagged(tag, data, length);
}

BerStatus BerReader::read_octet_string(OctetStr& value, unsigned char tag) {
  const unsigned char* data = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(tag, data, length);
  // value is assigned only on success.
  if (status == BER_OK) value = OctetStr(data, length);
  return status;
}

BerStatus BerReader::read_null(unsigned char tag) {
  const unsigned char* contents = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(tag, contents, length);
  if (status != BER_OK) return status;
  // A null element must have no contents octets.
  return length == 0 ? BER_OK : BER_BAD_LENGTH;
}

BerStatus BerReader::read_oid(Oid& value) {
  const unsigned char* p = nullptr;
  std::size_t length = 0;
  BerStatus status = read_tagged(BER_OID, p, length);
  if (status != BER_OK) return status;
  if (length == 0) return BER_BAD_LENGTH;
  const unsigned char* end = p + length;
  std::uint32_t subids[kMaxOidLength];
  std::uint32_t first = 0;
  status = decode_subid(p, end, first);
  if (status != BER_OK) return status;
  // The first sub-identifier splits into two arcs. For example, 43 gives 1.3, and 100 gives 2.20,
  // since everything from 80 up falls under arc 2.
  subids[0] = first < 40 ? 0 : (first < 80 ? 1 : 2);
  subids[1] = first - subids[0] * 40;
  std::size_t count = 2;
  while (p < end) {
    // More arcs than kMaxOidLength would overrun subids.
    if (count == kMaxOidLength) return BER_BAD_LENGTH;
    status = decode_subid(p, end, subids[count]);
    if (status != BER_OK) return status;
    ++count;
  }
  value = Oid(subids, count);
  return BER_OK;
}

// Picks the decoder from the tag without consuming it; each decoder reads the tag again. An
// unknown tag returns BER_BAD_TAG with the position unchanged.
BerStatus BerReader::read_value(std::unique_ptr<SnmpSyntax>& value) {
  unsigned char tag = 0;
  const BerStatus status = peek_tag(tag);
  if (status != BER_OK) return status;
  switch (tag) {
    case sNMP_SYNTAX_INT32:
      return read_int32_value(value);
    case sNMP_SYNTAX_OCTETS:
    case sNMP_SYNTAX_OPAQUE:
      return read_string_value(tag, value);
    case sNMP_SYNTAX_NULL:
    case sNMP_SYNTAX_NOSUCHOBJECT:
    case sNMP_SYNTAX_NOSUCHINSTANCE:
    case sNMP_SYNTAX_ENDOFMIBVIEW:
      return read_null_value(tag, value);
    case sNMP_SYNTAX_OID:
      return read_oid_value(value);
    case sNMP_SYNTAX_IPADDR:
      return read_ip_address_value(value);
    case sNMP_SYNTAX_CNTR32:
    case sNMP_SYNTAX_GAUGE32:
    case sNMP_SYNTAX_TIMETICKS:
      return read_unsigned_value(tag, value);
    case sNMP_SYNTAX_CNTR64:
      return read_counter64_value(value);
    default:
      return BER_BAD_TAG;
  }
}

BerStatus BerReader::read_int32_value(std::unique_ptr<SnmpSyntax>& value) {
  std::int32_t number = 0;
  const BerStatus status = read_integer(number);
  // In this helper and the ones below, value is replaced only when decoding succeeds.
  if (status == BER_OK) value.reset(new SnmpInt32(number));
  return status;
}

BerStatus BerReader::read_string_value(unsigned char tag, std::unique_ptr<SnmpSyntax>& value) {
  const unsigned char* data = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(tag, data, length);
  if (status != BER_OK) return status;
  if (tag == sNMP_SYNTAX_OPAQUE) {
    value.reset(new Opaque(data, length));
  } else {
    value.reset(new OctetStr(data, length));
  }
  return BER_OK;
}

BerStatus BerReader::read_null_value(unsigned char tag, std::unique_ptr<SnmpSyntax>& value) {
  const BerStatus status = read_null(tag);
  // The tag is kept, so noSuchObject, noSuchInstance and endOfMibView remain distinct from a plain
  // null.
  if (status == BER_OK) value.reset(new Null(tag));
  return status;
}

BerStatus BerReader::read_oid_value(std::unique_ptr<SnmpSyntax>& value) {
  std::unique_ptr<Oid> oid(new Oid());
  const BerStatus status = read_oid(*oid);
  if (status == BER_OK) value = std::move(oid);
  return status;
}

BerStatus BerReader::read_ip_address_value(std::unique_ptr<SnmpSyntax>& value) {
  const unsigned char* octets = nullptr;
  std::size_t length = 0;
  const BerStatus status = read_tagged(sNMP_SYNTAX_IPADDR, octets, length);
  if (status != BER_OK) return status;
  // An IpAddress is exactly four octets.
  if (length != 4) return BER_BAD_LENGTH;
  value.reset(new IpAddress(octets));
  return BER_OK;
}

BerStatus BerReader::read_unsigned_value(unsigned char tag, std::unique_ptr<SnmpSyntax>& value) {
  std::uint32_t number = 0;
  const BerStatus status = read_unsigned(number, tag);
  if (status != BER_OK) return status;
  if (tag == sNMP_SYNTAX_CNTR32) {
    value.reset(new Counter32(number));
  } else if (tag == sNMP_SYNTAX_GAUGE32) {
    value.reset(new Gauge32(number));
  } else {
    // The only tag left from read_value's dispatch is TimeTicks.
    value.reset(new TimeTicks(number));
  }
  return BER_OK;
}

BerStatus BerReader::read_counter64_value(std::unique_ptr<SnmpSyntax>& value) {
  std::uint64_t number = 0;
  const BerStatus status = read_counter64(number);
  if (status == BER_OK) value.reset(new Counter64(number));
  return status;
}

// A varbind is a sequence holding a name and a value with nothing after them; vb changes only once
// all of these checks pass.
BerStatus BerReader::read_varbind(Vb& vb) {
  BerReader inside;
  BerStatus status = read_sequence(inside);
  if (status != BER_OK) return status;
  Oid name;
  status = inside.read_oid(name);
  if (status != BER_OK) return status;
  std::unique_ptr<SnmpSyntax> value;
  status = inside.read_value(value);
  if (status != BER_OK) return status;
  status = inside.expect_end();
  if (status != BER_OK) return status;
  vb.set_oid(name);
  vb.adopt_value(value.release());
  return BER_OK;
}

// vbs is cleared first. On failure it keeps the bindings read so far, the last of them
// default-built.
BerStatus BerReader::read_varbind_list(std::vector<Vb>& vbs) {
  BerReader list;
  BerStatus status = read_sequence(list);
  if (status != BER_OK) return status;
  vbs.clear();
  while (!list.at_end()) {
    vbs.emplace_back();
    status = list.read_varbind(vbs.back());
    if (status != BER_OK) return status;
  }
  return BER_OK;
}

BerStatus BerReader::read_pdu(Pdu& pdu) {
  unsigned char tag = 0;
  BerStatus status = peek_tag(tag);
  if (status != BER_OK) return status;
  if (!is_pdu_tag(tag)) return BER_BAD_TAG;
  // Recognised as a PDU tag but not decoded.
  if (tag == sNMP_PDU_V1TRAP) return BER_UNSUPPORTED;
  BerReader inside;
  status = read_constructed(tag, inside);
  if (status != BER_OK) return status;
  // pdu.type is set before the fields, so a later failure leaves pdu partly filled.
  pdu.type = tag;
  if ((status = inside.read_integer(pdu.request_id)) != BER_OK) return status;
  if ((status = inside.read_integer(pdu.error_status)) != BER_OK) return status;
  if ((status = inside.read_integer(pdu.error_index)) != BER_OK) return status;
  if ((status = inside.read_varbind_list(pdu.vbs)) != BER_OK) return status;
  if ((status = inside.expect_end()) != BER_OK) return status;
  // The PDU must also be the last thing in the outer reader.
  return expect_end();
}

// ---------------------------------------------------------------- writer

unsigned char* BerWriter::append(std::size_t octets) {
  // The returned pointer stays valid only until out_ grows again.
  const std::size_t old_size = out_.size();
  out_.resize(old_size + octets);
  return out_.data() + old_size;
}

void BerWriter::put_big_endian(unsigned char* at, std::uint64_t value, unsigned octets) {
  for (unsigned i = 0; i < octets; ++i) {
    const unsigned shift = 8 * (octets - 1 - i);
    // A shift of 64 or more writes 0, the leading zero of a 9-octet Counter64 such as 2^63.
    at[i] = shift >= 64 ? 0 : static_cast<unsigned char>(value >> shift);
  }
}

// The caller must have reserved room through element_size.
unsigned char* BerWriter::put_header(unsigned char* at, unsigned char tag, std::size_t length) {
  at[0] = tag;
  if (length < 0x80) {
    at[1] = static_cast<unsigned char>(length);
    return at + 2;
  }
  const unsigned octets = length_octets(length);
  at[1] = static_cast<unsigned char>(0x80 | octets);
  put_big_endian(at + 2, length, octets);
  return at + 2 + octets;
}

std::size_t BerWriter::begin_constructed(unsigned char tag) {
  unsigned char* at = append(2);
  at[0] = tag;
  at[1] = 0;
  // Returns the index of the one-octet length placeholder that end_constructed patches.
  return out_.size() - 1;
}

void BerWriter::end_constructed(std::size_t mark) {
  // Everything appended after the length octet belongs to the element.
  const std::size_t length = out_.size() - mark - 1;
  if (length < 0x80) {
    out_[mark] = static_cast<unsigned char>(length);
    return;
  }
  const unsigned octets = length_octets(length);
  // For example, a length of 200 inserts one octet, sets the mark to 0x81 and then writes 0xC8.
  // The insert shifts all contents written since the mark.
  out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(mark) + 1, octets, 0);
  out_[mark] = static_cast<unsigned char>(0x80 | octets);
  put_big_endian(out_.data() + mark + 1, length, octets);
}

void BerWriter::write_integer(std::int32_t value, unsigned char tag) {
  // At most 4 octets for an int32, so the length always fits the short form.
  const unsigned octets = signed_octets(value);
  unsigned char* at = append(2 + octets);
  at[0] = tag;
  at[1] = static_cast<unsigned char>(octets);
  // Widening through int64 keeps the sign, and put_big_endian keeps only the low octets. For
  // example, -129 writes FF 7F.
  put_big_endian(at + 2, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), octets);
}

void BerWriter::write_unsigned(std::uint32_t value, unsigned char tag) {
  // The same unsigned form as Counter64; for example, 0x80000000 writes 00 80 00 00 00.
  write_counter64(value, tag);
}

void BerWriter::write_counter64(std::uint64_t value, unsigned char tag) {
  const unsigned octets = unsigned64_octets(value);
  unsigned char* at = append(2 + octets);
  at[0] = tag;
  at[1] = static_cast<unsigned char>(octets);
  put_big_endian(at + 2, value, octets);
}

void BerWriter::write_octets(const unsigned char* data, std::size_t length, unsigned char tag) {
  // Reserves tag, length and contents in one append, so the pointer does not move while it is
  // filled.
  unsigned char* contents = put_header(append(element_size(length)), tag, length);
  // Skipped for length 0, where data may be null.
  if (length) std::memcpy(contents, data, length);
}

void BerWriter::write_null(unsigned char tag) {
  unsigned char* at = append(2);
  at[0] = tag;
  at[1] = 0;
}

BerStatus BerWriter::write_oid(const Oid& oid) {
  if (!is_encodable_oid(oid)) return BER_ENCODE_ERROR;
  // Five octets per arc suffice, since subid_octets never exceeds 5 and there is one
  // sub-identifier fewer than arcs.
  unsigned char contents[kMaxOidLength * 5];
  std::size_t length = 0;
  for (std::size_t i = 1; i < oid.len(); ++i) {
    const std::uint32_t subid = encoded_subid(oid, i);
    if (subid < 0x80) {  // most sub-identifiers take one octet
      contents[length++] = static_cast<unsigned char>(subid);
      continue;
    }
    const unsigned octets = subid_octets(subid);
    // Most significant septet first, with the continuation bit on all but the last. For example,
    // 200 writes 0x81 0x48.
    for (unsigned k = octets; k-- > 0;) {
      const unsigned char septet = static_cast<unsigned char>((subid >> (7 * k)) & 0x7F);
      contents[length++] = k ? (septet | 0x80) : septet;
    }
  }
  write_octets(contents, length, BER_OID);
  return BER_OK;
}

// The syntax picks the encoding and dynamic_cast confirms the concrete type. A mismatch or unknown
// syntax returns BER_ENCODE_ERROR and writes nothing.
BerStatus BerWriter::write_value(const SnmpSyntax& value) {
  const unsigned char syntax = value.get_syntax();
  switch (syntax) {
    case sNMP_SYNTAX_INT32:
      if (const SnmpInt32* number = dynamic_cast<const SnmpInt32*>(&value)) {
        write_integer(number->value());
        return BER_OK;
      }
      return BER_ENCODE_ERROR;
    case sNMP_SYNTAX_OCTETS:
    case sNMP_SYNTAX_OPAQUE:
      if (const OctetStr* octets = dynamic_cast<const OctetStr*>(&value)) {
        write_octets(octets->data(), octets->len(), syntax);
        return BER_OK;
      }
      return BER_ENCODE_ERROR;
    case sNMP_SYNTAX_NULL:
    case sNMP_SYNTAX_NOSUCHOBJECT:
    case sNMP_SYNTAX_NOSUCHINSTANCE:
    case sNMP_SYNTAX_ENDOFMIBVIEW:
      write_null(syntax);
      return BER_OK;
    case sNMP_SYNTAX_OID:
      if (const Oid* oid = dynamic_cast<const Oid*>(&value)) return write_oid(*oid);
      return BER_ENCODE_ERROR;
    case sNMP_SYNTAX_IPADDR:
      if (const IpAddress* address = dynamic_cast<const IpAddress*>(&value)) {
        write_octets(address->octets(), 4, syntax);
        return BER_OK;
      }
      return BER_ENCODE_ERROR;
    case sNMP_SYNTAX_CNTR32:
    case sNMP_SYNTAX_GAUGE32:
    case sNMP_SYNTAX_TIMETICKS:
      if (const SnmpUInt32* number = dynamic_cast<const SnmpUInt32*>(&value)) {
        write_unsigned(number->value(), syntax);
        return BER_OK;
      }
      return BER_ENCODE_ERROR;
    case sNMP_SYNTAX_CNTR64:
      if (const Counter64* number = dynamic_cast<const Counter64*>(&value)) {
        write_counter64(number->value());
        return BER_OK;
      }
      return BER_ENCODE_ERROR;
    default:
      return BER_ENCODE_ERROR;
  }
}

BerStatus BerWriter::write_varbind_list(const std::vector<Vb>& vbs) {
  const std::size_t list = begin_sequence();
  for (const Vb& vb : vbs) {
    // Each binding is its own sequence, with the name before the value, as read_varbind expects.
    const std::size_t binding = begin_sequence();
    BerStatus status = write_oid(vb.get_oid());
    if (status != BER_OK) return status;
    status = write_value(vb.get_value());
    if (status != BER_OK) return status;
    end_constructed(binding);
  }
  end_constructed(list);
  return BER_OK;
}

BerStatus BerWriter::write_pdu(const Pdu& pdu) {
  if (!is_pdu_tag(pdu.type)) return BER_ENCODE_ERROR;
  if (pdu.type == sNMP_PDU_V1TRAP) return BER_UNSUPPORTED;
  // Request id, error status, error index and varbinds, in the order read_pdu reads them.
  const std::size_t mark = begin_constructed(pdu.type);
  write_integer(pdu.request_id);
  write_integer(pdu.error_status);
  write_integer(pdu.error_index);
  const BerStatus status = write_varbind_list(pdu.vbs);
  if (status != BER_OK) return status;
  end_constructed(mark);
  return BER_OK;
}

// ---------------------------------------------------------------- sizes

std::size_t encoded_oid_size(const Oid& oid) {
  // Uses the same test as write_oid, so 0 means write_oid would refuse.
  return is_encodable_oid(oid) ? element_size(oid_contents_length(oid)) : 0;
}

// Mirrors write_value case by case; 0 means the value's type does not match its syntax.
std::size_t encoded_value_size(const SnmpSyntax& value) {
  const unsigned char syntax = value.get_syntax();
  switch (syntax) {
    case sNMP_SYNTAX_INT32:
      if (const SnmpInt32* number = dynamic_cast<const SnmpInt32*>(&value)) return 2 + signed_octets(number->value());
      return 0;
    case sNMP_SYNTAX_OCTETS:
    case sNMP_SYNTAX_OPAQUE:
      if (const OctetStr* octets = dynamic_cast<const OctetStr*>(&value)) return element_size(octets->len());
      return 0;
    case sNMP_SYNTAX_NULL:
    case sNMP_SYNTAX_NOSUCHOBJECT:
    case sNMP_SYNTAX_NOSUCHINSTANCE:
    case sNMP_SYNTAX_ENDOFMIBVIEW:
      return 2;
    case sNMP_SYNTAX_OID:
      if (const Oid* oid = dynamic_cast<const Oid*>(&value)) return encoded_oid_size(*oid);
      return 0;
    case sNMP_SYNTAX_IPADDR:
      return dynamic_cast<const IpAddress*>(&value) != nullptr ? element_size(4) : 0;
    case sNMP_SYNTAX_CNTR32:
    case sNMP_SYNTAX_GAUGE32:
    case sNMP_SYNTAX_TIMETICKS:
      if (const SnmpUInt32* number = dynamic_cast<const SnmpUInt32*>(&value)) {
        return 2 + unsigned64_octets(number->value());
      }
      return 0;
    case sNMP_SYNTAX_CNTR64:
      if (const Counter64* number = dynamic_cast<const Counter64*>(&value)) {
        return 2 + unsigned64_octets(number->value());
      }
      return 0;
    default:
      return 0;
  }
}

std::size_t encoded_varbind_size(const Vb& vb) {
  // The binding's sequence wraps the name and the value.
  return element_size(encoded_oid_size(vb.get_oid()) + encoded_value_size(vb.get_value()));
}

}  // namespace Snmp_pp
