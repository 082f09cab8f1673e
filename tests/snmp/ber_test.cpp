/*
 * Checks the SNMP BER codec from both sides. A table of typed values is written by BerWriter,
 * compared with its expected octets and with the size encoded_value_size predicts, then read back
 * by BerReader into an equal value of the same class. Further tables feed BerReader non-minimal
 * lengths it must accept and malformed values and PDUs it must refuse with a particular BerStatus.
 * PDUs are also round-tripped for every supported type and at a size that needs a three-octet
 * length. The last tests give the writer OIDs and values it cannot encode.
 */
#include "snmp/ber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Snmp_pp {
namespace {

using Bytes = std::vector<unsigned char>;

// Reads the text two hex digits per octet and skips any other character, so "04 7F" and "047f"
// give the same bytes; an odd final digit is dropped.
Bytes hex(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<unsigned char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Grows "1.3" by arcs of 1 until it has count arcs; a count below 2 still gives the two arcs of
// "1.3".
Oid oid_of_length(std::size_t count) {
  Oid oid("1.3");
  while (oid.len() < count) oid += 1;
  return oid;
}

// 'x' is octet 0x78, the last byte of the octet-string prefixes below.
std::string text_of_length(std::size_t length) { return std::string(length, 'x'); }

// ------------------------------------------------------------ round trips

struct RoundTrip {
  const char* name;
  // Returns a new object that the test takes ownership of.
  std::function<SnmpSyntax*()> make;
  // The encoding, or its first octets when the rest is bulk contents.
  std::string expected_prefix;
  // Total octets written, which also covers the part past expected_prefix.
  std::size_t expected_size;
};

// The expectations follow the minimal-encoding rules: 128 takes a leading 00 so it does not read
// as negative, and 0xFFFFFFFF takes five octets. The first two arcs share one octet,
// 40*first+second, so 1.3 is 0x2B, 1.39 is 79 (0x4F), and 2.999 is 1079, written in base 128 as 88
// 37. A length of 128 or more uses long form, for example 81 80 for 128, and 83 01 00 00 for 65536
// (1+4+65536 = 65541 octets).
std::vector<RoundTrip> round_trips() {
  const std::uint32_t max_subid[] = {1, 3, 0xFFFFFFFFu};
  const unsigned char loopback[4] = {127, 0, 0, 1};
  const unsigned char zeros[3] = {0, 0, 0};
  return {
      {"int_zero", [] { return new SnmpInt32(0); }, "02 01 00", 3},
      {"int_127", [] { return new SnmpInt32(127); }, "02 01 7F", 3},
      {"int_128", [] { return new SnmpInt32(128); }, "02 02 00 80", 4},
      {"int_minus_1", [] { return new SnmpInt32(-1); }, "02 01 FF", 3},
      {"int_minus_128", [] { return new SnmpInt32(-128); }, "02 01 80", 3},
      {"int_minus_129", [] { return new SnmpInt32(-129); }, "02 02 FF 7F", 4},
      {"int32_max", [] { return new SnmpInt32(INT32_MAX); }, "02 04 7F FF FF FF", 6},
      {"int32_min", [] { return new SnmpInt32(INT32_MIN); }, "02 04 80 00 00 00", 6},
      {"counter32_zero", [] { return new Counter32(0); }, "41 01 00", 3},
      {"counter32_max", [] { return new Counter32(0xFFFFFFFFu); }, "41 05 00 FF FF FF FF", 7},
      {"gauge32_128", [] { return new Gauge32(128); }, "42 02 00 80", 4},
      {"timeticks_top_bit", [] { return new TimeTicks(0x80000000u); }, "43 05 00 80 00 00 00", 7},
      {"counter64_zero", [] { return new Counter64(0); }, "46 01 00", 3},
      {"counter64_max", [] { return new Counter64(UINT64_MAX); },
       "46 09 00 FF FF FF FF FF FF FF FF", 11},
      {"counter64_int64_max", [] { return new Counter64(INT64_MAX); },
       "46 08 7F FF FF FF FF FF FF FF", 10},
      {"oid_zero_dot_zero", [] { return new Oid("0.0"); }, "06 01 00", 3},
      {"oid_mib2", [] { return new Oid("1.3.6.1.2.1"); }, "06 05 2B 06 01 02 01", 7},
      {"oid_second_arc_39", [] { return new Oid("1.39"); }, "06 01 4F", 3},
      {"oid_joint_iso_large", [] { return new Oid("2.999.3"); }, "06 03 88 37 03", 5},
      {"oid_subid_max", [max_subid] { return new Oid(max_subid, 3); }, "06 06 2B 8F FF FF FF 7F",
       8},
      {"oid_first_subid_max", [] { return new Oid("2.4294967215"); }, "06 05 8F FF FF FF 7F", 7},
      {"oid_128_subids", [] { return new Oid(oid_of_length(128)); }, "06 7F 2B 01 01", 129},
      {"octets_empty", [] { return new OctetStr(""); }, "04 00", 2},
      {"octets_binary", [zeros] { return new OctetStr(zeros, 3); }, "04 03 00 00 00", 5},
      {"octets_127", [] { return new OctetStr(text_of_length(127)); }, "04 7F 78", 129},
      {"octets_128", [] { return new OctetStr(text_of_length(128)); }, "04 81 80 78", 131},
      {"octets_255", [] { return new OctetStr(text_of_length(255)); }, "04 81 FF 78", 258},
      {"octets_256", [] { return new OctetStr(text_of_length(256)); }, "04 82 01 00 78", 260},
      {"octets_65536", [] { return new OctetStr(text_of_length(65536)); }, "04 83 01 00 00 78",
       65541},
      {"opaque", [] { return new Opaque("ab"); }, "44 02 61 62", 4},
      {"ip_address", [loopback] { return new IpAddress(loopback); }, "40 04 7F 00 00 01", 6},
      {"null", [] { return new Null(); }, "05 00", 2},
      {"no_such_object", [] { return new Null(sNMP_SYNTAX_NOSUCHOBJECT); }, "80 00", 2},
      {"no_such_instance", [] { return new Null(sNMP_SYNTAX_NOSUCHINSTANCE); }, "81 00", 2},
      {"end_of_mib_view", [] { return new Null(sNMP_SYNTAX_ENDOFMIBVIEW); }, "82 00", 2},
  };
}

class BerRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The one test body checks the encoding, the predicted size, that decoding consumes every octet,
// and the decoded value.
TEST_P(BerRoundTrip, EncodesMinimallyAndDecodesToAnEqualValueOfTheSameClass) {
  const std::unique_ptr<SnmpSyntax> original(GetParam().make());
  Bytes encoded;
  BerWriter writer(encoded);
  ASSERT_EQ(writer.write_value(*original), BER_OK);

  const Bytes prefix = hex(GetParam().expected_prefix);
  ASSERT_EQ(encoded.size(), GetParam().expected_size);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + prefix.size()), prefix);
  // The size must match without writing, because it is compared with what the writer really
  // appended.
  EXPECT_EQ(encoded_value_size(*original), encoded.size());

  BerReader reader(encoded.data(), encoded.size());
  std::unique_ptr<SnmpSyntax> decoded;
  ASSERT_EQ(reader.read_value(decoded), BER_OK);
  ASSERT_TRUE(decoded);
  // Decoding must stop exactly at the end of the encoding: no octet may be left over or read past.
  EXPECT_TRUE(reader.at_end());
  const SnmpSyntax& decoded_value = *decoded;
  const SnmpSyntax& original_value = *original;
  // typeid of a polymorphic reference gives the dynamic class, so decoding into a different
  // SnmpSyntax subclass fails here even if equals would accept it.
  EXPECT_EQ(typeid(decoded_value), typeid(original_value));
  EXPECT_TRUE(decoded->equals(*original)) << decoded->get_printable();
}

// Each table name becomes the test's name suffix, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Values, BerRoundTrip, ::testing::ValuesIn(round_trips()),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           return std::string(info.param.name);
                         });

// A binding's size is known without writing it, also where the writer
// refuses its name or its value (the refused part adds nothing).
TEST(BerSizes, BindingSizeIsWhatTheWriterAppends) {
  // "3.1", the value "1.40" and the 129-arc OID are ones the writer refuses, so the size function
  // must also count those parts as zero.
  const std::vector<Vb> bindings = {
      Vb(Oid("1.3.6.1.2.1.1.1.0"), OctetStr("desc")),
      Vb(Oid("1.3.6.1.4.1.60000.4.1.3.4294967295"), Counter64(UINT64_MAX)),
      Vb(oid_of_length(128), OctetStr(text_of_length(300))),
      Vb(Oid("1.3.6.1"), OctetStr(text_of_length(120))),
      Vb(Oid("1.3.6.1"), Null(sNMP_SYNTAX_ENDOFMIBVIEW)),
      Vb(Oid("3.1"), SnmpInt32(-129)),
      Vb(Oid("1.3"), Oid("1.40")),
      Vb(oid_of_length(129), Gauge32(7)),
  };
  for (const Vb& vb : bindings) {
    SCOPED_TRACE(vb.get_oid().get_printable() + " " + vb.get_value().get_printable());
    Bytes encoded;
    BerWriter writer(encoded);
    // begin_sequence marks where the sequence's length goes; end_constructed must run after its
    // contents so the length covers them. The statuses of the two writes are ignored because a
    // refused part must append nothing.
    const std::size_t mark = writer.begin_sequence();
    writer.write_oid(vb.get_oid());
    writer.write_value(vb.get_value());
    writer.end_constructed(mark);
    EXPECT_EQ(encoded_varbind_size(vb), encoded.size());
  }
}

// ------------------------------------------------ lenient length decoding

struct LongFormCase {
  const char* name;
  std::string bytes;
  std::string expected_text;
};

class BerNonMinimalLength : public ::testing::TestWithParam<LongFormCase> {};

TEST_P(BerNonMinimalLength, IsAccepted) {
  const Bytes input = hex(GetParam().bytes);
  BerReader reader(input.data(), input.size());
  std::unique_ptr<SnmpSyntax> value;
  ASSERT_EQ(reader.read_value(value), BER_OK);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(value->get_printable(), GetParam().expected_text);
}

// Each case spells the same short length with extra leading zero octets. "eight_octets" uses eight
// length octets giving 1, with content 0x2A, which is 42.
INSTANTIATE_TEST_SUITE_P(
    Lengths, BerNonMinimalLength,
    ::testing::Values(LongFormCase{"one_octet", "04 81 03 61 62 63", "abc"},
                      LongFormCase{"two_octets", "04 82 00 03 61 62 63", "abc"},
                      LongFormCase{"four_octets", "04 84 00 00 00 03 61 62 63", "abc"},
                      LongFormCase{"eight_octets", "02 88 00 00 00 00 00 00 00 01 2A", "42"},
                      LongFormCase{"empty_long", "04 82 00 00", ""}),
    [](const ::testing::TestParamInfo<LongFormCase>& info) { return std::string(info.param.name); });

TEST(BerReader, SequenceWithNonMinimalLengthGivesItsContents) {
  // 30 82 00 06 is a sequence whose two-octet length gives 6, enough for exactly the two integers
  // 05 and 06.
  const Bytes input = hex("30 82 00 06 02 01 05 02 01 06");
  BerReader reader(input.data(), input.size());
  BerReader inside;
  // inside reads only the sequence's contents, and reader moves past the whole sequence.
  ASSERT_EQ(reader.read_sequence(inside), BER_OK);
  std::int32_t a = 0, b = 0;
  ASSERT_EQ(inside.read_integer(a), BER_OK);
  ASSERT_EQ(inside.read_integer(b), BER_OK);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_TRUE(inside.at_end());
  EXPECT_TRUE(reader.at_end());
}

// ---------------------------------------------------------- bad input

struct Malformed {
  const char* name;
  Bytes bytes;
  BerStatus expected;
};

// The first octet 0x2B holds two arcs, so count arcs need count-1 content octets: 128 gives 06 7F
// plus 127 octets, while 129 needs 128 octets and so the long form 06 81 80. A count of 2 or less
// gives the one octet 0x2B.
Bytes oid_with_subids(std::size_t count) {
  Bytes contents = {0x2B};
  while (contents.size() + 1 < count) contents.push_back(0x01);
  Bytes element = {0x06};
  if (contents.size() >= 0x80) element.push_back(0x81);
  element.push_back(static_cast<unsigned char>(contents.size()));
  return concat(element, contents);
}

// A length of more than eight octets, or the indefinite form 80, is a bad length. A long length
// running past the input is truncation. A leading 00 or FF that adds nothing is a bad value. An
// unsigned value wider than 32 bits in five octets is a bad value, but six octets is a bad length.
// In OIDs, 0x80 starting a subidentifier or a last octet with its top bit still set is a bad
// value.
std::vector<Malformed> malformed_values() {
  return {
      {"empty_input", {}, BER_TRUNCATED},
      {"tag_only", hex("04"), BER_TRUNCATED},
      {"length_overruns", hex("04 05 61 62"), BER_TRUNCATED},
      {"long_length_cut", hex("04 82 01"), BER_TRUNCATED},
      {"long_length_overruns", hex("04 84 FF FF FF FF 00"), BER_TRUNCATED},
      {"length_of_nine_octets", hex("04 89 00 00 00 00 00 00 00 00 01 00"), BER_BAD_LENGTH},
      {"indefinite_length", hex("04 80 61 00 00"), BER_BAD_LENGTH},
      {"integer_empty", hex("02 00"), BER_BAD_LENGTH},
      {"integer_leading_zero", hex("02 02 00 01"), BER_BAD_VALUE},
      {"integer_leading_ones", hex("02 02 FF 80"), BER_BAD_VALUE},
      {"integer_five_octets", hex("02 05 00 80 00 00 00"), BER_BAD_LENGTH},
      {"integer_five_octets_negative", hex("02 05 FF 7F FF FF FF"), BER_BAD_LENGTH},
      {"unsigned_negative", hex("41 01 FF"), BER_BAD_VALUE},
      {"unsigned_non_minimal", hex("42 02 00 7F"), BER_BAD_VALUE},
      {"unsigned_above_32_bits", hex("43 05 01 00 00 00 00"), BER_BAD_VALUE},
      {"unsigned_six_octets", hex("41 06 00 80 00 00 00 00"), BER_BAD_LENGTH},
      {"counter64_above_64_bits", hex("46 09 01 00 00 00 00 00 00 00 00"), BER_BAD_VALUE},
      {"counter64_ten_octets", hex("46 0A 00 80 00 00 00 00 00 00 00 00"), BER_BAD_LENGTH},
      {"null_with_contents", hex("05 01 00"), BER_BAD_LENGTH},
      {"exception_with_contents", hex("82 01 00"), BER_BAD_LENGTH},
      {"ip_address_short", hex("40 03 7F 00 01"), BER_BAD_LENGTH},
      {"ip_address_long", hex("40 05 7F 00 00 01 01"), BER_BAD_LENGTH},
      {"oid_empty", hex("06 00"), BER_BAD_LENGTH},
      {"oid_subid_leading_0x80", hex("06 03 2B 80 01"), BER_BAD_VALUE},
      {"oid_first_subid_leading_0x80", hex("06 02 80 01"), BER_BAD_VALUE},
      {"oid_last_subid_cut", hex("06 02 2B 86"), BER_BAD_VALUE},
      {"oid_subid_above_32_bits", hex("06 06 2B 90 80 80 80 00"), BER_BAD_VALUE},
      {"oid_subid_six_octets", hex("06 07 2B 81 80 80 80 80 00"), BER_BAD_VALUE},
      {"oid_129_subids", oid_with_subids(129), BER_BAD_LENGTH},
      {"unknown_application_tag", hex("45 01 00"), BER_BAD_TAG},
      {"unknown_uinteger32_tag", hex("47 01 00"), BER_BAD_TAG},
      {"high_tag_number", hex("1F 81 00 00"), BER_BAD_TAG},
      {"sequence_as_value", hex("30 00"), BER_BAD_TAG},
      {"pdu_as_value", hex("A0 00"), BER_BAD_TAG},
  };
}

class BerMalformedValue : public ::testing::TestWithParam<Malformed> {};

TEST_P(BerMalformedValue, IsRejectedWithItsStatus) {
  const Bytes& input = GetParam().bytes;
  // A copy of exactly the input's size lets ASan see any read past it.
  std::unique_ptr<unsigned char[]> exact(new unsigned char[input.size() + (input.empty() ? 1 : 0)]);
  std::copy(input.begin(), input.end(), exact.get());
  BerReader reader(exact.get(), input.size());
  std::unique_ptr<SnmpSyntax> value;
  EXPECT_EQ(reader.read_value(value), GetParam().expected);
  // A failed read must leave the output empty rather than half-built.
  EXPECT_FALSE(value);
}

INSTANTIATE_TEST_SUITE_P(Values, BerMalformedValue, ::testing::ValuesIn(malformed_values()),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                           return std::string(info.param.name);
                         });

TEST(BerReader, AcceptsTheLongestOid) {
  // 128 arcs is accepted, while the malformed table refuses 129.
  const Bytes input = oid_with_subids(128);
  BerReader reader(input.data(), input.size());
  Oid oid;
  ASSERT_EQ(reader.read_oid(oid), BER_OK);
  EXPECT_EQ(oid.len(), 128u);
}

// ---------------------------------------------------------------- PDUs

Pdu sample_pdu(unsigned char type) {
  Pdu pdu;
  pdu.type = type;
  pdu.request_id = -123456789;
  pdu.error_status = 2;
  pdu.error_index = 1;
  pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.1.1.0"), OctetStr("host"));
  pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.1.3.0"), TimeTicks(12345));
  pdu.vbs.emplace_back(Oid("1.3.6.1.4.1.60000.1.1"), Counter64(UINT64_MAX));
  // A binding given only a name.
  pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.1.9.1.2.1"));
  Vb missing(Oid("1.3.6.1.2.1.99.0"));
  // This binding carries the noSuchObject exception instead of a value.
  missing.set_exception(sNMP_SYNTAX_NOSUCHOBJECT);
  pdu.vbs.push_back(missing);
  return pdu;
}

class BerPduRoundTrip : public ::testing::TestWithParam<unsigned char> {};

TEST_P(BerPduRoundTrip, KeepsEveryField) {
  const Pdu original = sample_pdu(GetParam());
  Bytes encoded;
  BerWriter writer(encoded);
  ASSERT_EQ(writer.write_pdu(original), BER_OK);
  // The first encoded octet is the PDU type itself, used as the tag.
  EXPECT_EQ(encoded[0], GetParam());

  BerReader reader(encoded.data(), encoded.size());
  Pdu decoded;
  ASSERT_EQ(reader.read_pdu(decoded), BER_OK);
  EXPECT_EQ(decoded.type, original.type);
  EXPECT_EQ(decoded.request_id, original.request_id);
  EXPECT_EQ(decoded.error_status, original.error_status);
  EXPECT_EQ(decoded.error_index, original.error_index);
  ASSERT_EQ(decoded.vbs.size(), original.vbs.size());
  for (std::size_t i = 0; i < original.vbs.size(); ++i) {
    EXPECT_EQ(decoded.vbs[i].get_oid(), original.vbs[i].get_oid()) << i;
    EXPECT_TRUE(decoded.vbs[i].get_value().equals(original.vbs[i].get_value())) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, BerPduRoundTrip,
                         ::testing::Values(sNMP_PDU_GET, sNMP_PDU_GETNEXT, sNMP_PDU_RESPONSE,
                                           sNMP_PDU_SET, sNMP_PDU_GETBULK, sNMP_PDU_INFORM,
                                           sNMP_PDU_TRAP, sNMP_PDU_REPORT));

TEST(BerPdu, ManyBindingsCrossTheLongLengthForms) {
  Pdu original;
  original.type = sNMP_PDU_RESPONSE;
  // The strings alone take 2*(0+1+...+299) = 89700 octets, more than 65535, so the PDU's length
  // needs three octets after 0x83.
  for (std::size_t i = 0; i < 300; ++i) {
    original.vbs.emplace_back(oid_of_length(20), OctetStr(text_of_length(2 * i)));
  }
  Bytes encoded;
  BerWriter writer(encoded);
  ASSERT_EQ(writer.write_pdu(original), BER_OK);
  ASSERT_GT(encoded.size(), 65536u);
  EXPECT_EQ(encoded[1], 0x83);  // three length octets

  BerReader reader(encoded.data(), encoded.size());
  Pdu decoded;
  ASSERT_EQ(reader.read_pdu(decoded), BER_OK);
  ASSERT_EQ(decoded.vbs.size(), 300u);
  EXPECT_TRUE(decoded.vbs[299].get_value().equals(OctetStr(text_of_length(598))));
}

TEST(BerPdu, WriterReusesItsBufferAcrossMessages) {
  Bytes buffer;
  BerWriter first(buffer);
  ASSERT_EQ(first.write_pdu(sample_pdu(sNMP_PDU_RESPONSE)), BER_OK);
  const Bytes once = buffer;
  // Clearing the buffer and writing with a fresh writer must give the same octets, so nothing from
  // the first message carries into the second.
  buffer.clear();
  BerWriter second(buffer);
  ASSERT_EQ(second.write_pdu(sample_pdu(sNMP_PDU_RESPONSE)), BER_OK);
  EXPECT_EQ(buffer, once);
}

// A GetBulk request as Net-SNMP's snmpbulkget -Cn1 -Cr10 sends it.
const char kBulkPdu[] =
    "A5 20 02 04 0D 2F 1A 0B 02 01 01 02 01 0A 30 12"
    " 30 08 06 04 2B 06 01 02 05 00 30 06 06 02 2B 06 05 00";

// GetBulk keeps non-repeaters and max-repetitions where other PDUs hold the error status and error
// index: 02 01 01 gives 1 and 02 01 0A gives 10.
TEST(BerPdu, GetBulkFieldsTravelInTheErrorPlaces) {
  const Bytes input = hex(kBulkPdu);
  BerReader reader(input.data(), input.size());
  Pdu pdu;
  ASSERT_EQ(reader.read_pdu(pdu), BER_OK);
  EXPECT_EQ(pdu.type, sNMP_PDU_GETBULK);
  EXPECT_EQ(pdu.request_id, 0x0D2F1A0B);
  EXPECT_EQ(pdu.non_repeaters(), 1);
  EXPECT_EQ(pdu.max_repetitions(), 10);
  ASSERT_EQ(pdu.vbs.size(), 2u);
  EXPECT_EQ(pdu.vbs[1].get_oid(), Oid("1.3.6"));
}

std::vector<Malformed> malformed_pdus() {
  const Bytes bulk = hex(kBulkPdu);
  Bytes cut = bulk;
  // Dropping the last octet leaves the final binding one octet short.
  cut.pop_back();
  Bytes extra_in_pdu = bulk;
  // The short-form PDU length 0x20 grows to 0x22, so the appended 05 00 lies inside the PDU after
  // its bindings.
  extra_in_pdu[1] += 2;
  extra_in_pdu = concat(extra_in_pdu, hex("05 00"));
  return {
      {"cut_by_one", cut, BER_TRUNCATED},
      {"trailing_after_pdu", concat(bulk, hex("00")), BER_TRAILING_DATA},
      {"extra_element_in_pdu", extra_in_pdu, BER_TRAILING_DATA},
      {"binding_without_value", hex("A0 10 02 01 01 02 01 00 02 01 00 30 05 30 03 06 01 2B"),
       BER_TRUNCATED},
      {"binding_with_two_values",
       hex("A0 14 02 01 01 02 01 00 02 01 00 30 09 30 07 06 01 2B 05 00 05 00"), BER_TRAILING_DATA},
      {"binding_name_not_oid", hex("A0 11 02 01 01 02 01 00 02 01 00 30 06 30 04 04 00 05 00"),
       BER_BAD_TAG},
      {"bindings_not_a_sequence", hex("A0 0B 02 01 01 02 01 00 02 01 00 31 00"), BER_BAD_TAG},
      {"request_id_over_long", hex("A0 0F 02 05 00 80 00 00 00 02 01 00 02 01 00 30 00"),
       BER_BAD_LENGTH},
      {"v1_trap", hex("A4 00"), BER_UNSUPPORTED},
      {"unknown_pdu_tag", hex("A9 00"), BER_BAD_TAG},
      {"primitive_instead_of_pdu", hex("80 00"), BER_BAD_TAG},
      {"indefinite_pdu", hex("A0 80 02 01 01 02 01 00 02 01 00 30 00 00 00"), BER_BAD_LENGTH},
  };
}

class BerMalformedPdu : public ::testing::TestWithParam<Malformed> {};

TEST_P(BerMalformedPdu, IsRejectedWithItsStatus) {
  const Bytes& input = GetParam().bytes;
  // Unlike the value cases, the bytes are read straight from the vector.
  BerReader reader(input.data(), input.size());
  Pdu pdu;
  EXPECT_EQ(reader.read_pdu(pdu), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Pdus, BerMalformedPdu, ::testing::ValuesIn(malformed_pdus()),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------- encoder limits

struct Unencodable {
  const char* name;
  Oid oid;
};

class BerUnencodableOid : public ::testing::TestWithParam<Unencodable> {};

// The writer must refuse each of these OIDs with BER_ENCODE_ERROR.
TEST_P(BerUnencodableOid, IsRefused) {
  Bytes out;
  BerWriter writer(out);
  EXPECT_EQ(writer.write_oid(GetParam().oid), BER_ENCODE_ERROR);
}

// The first arc must be 0 to 2, and below 2 the second arc must be under 40. For 2.4294967216 the
// shared first octet value is 80+4294967216 = 2^32, one past the 32-bit limit that "2.4294967215"
// reaches.
INSTANTIATE_TEST_SUITE_P(
    Oids, BerUnencodableOid,
    ::testing::Values(Unencodable{"empty", Oid()}, Unencodable{"one_arc", Oid("1")},
                      Unencodable{"first_arc_3", Oid("3.1")},
                      Unencodable{"second_arc_40_under_1", Oid("1.40")},
                      Unencodable{"first_subid_overflows", Oid("2.4294967216")},
                      Unencodable{"malformed_text", Oid("1.3.x")},
                      Unencodable{"129_subids", oid_of_length(129)}),
    [](const ::testing::TestParamInfo<Unencodable>& info) { return std::string(info.param.name); });

TEST(BerWriter, RefusesAPduWithAnUnencodableName) {
  Pdu pdu;
  pdu.type = sNMP_PDU_RESPONSE;
  // A one-arc name cannot be encoded, so the whole PDU is refused.
  pdu.vbs.emplace_back(Oid("1"));
  Bytes out;
  BerWriter writer(out);
  EXPECT_EQ(writer.write_pdu(pdu), BER_ENCODE_ERROR);
}

TEST(BerWriter, RefusesANullCarryingAValueTag) {
  Bytes out;
  BerWriter writer(out);
  // A Null built with an integer syntax tag is refused instead of being written as a Null.
  EXPECT_EQ(writer.write_value(Null(sNMP_SYNTAX_INT32)), BER_ENCODE_ERROR);
}

}  // namespace
}  // namespace Snmp_pp
