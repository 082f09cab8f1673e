#include "snmp/smi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Snmp_pp {
namespace {

struct OidText {
  const char* text;
  bool valid;
  const char* printable;
};

class OidFromText : public ::testing::TestWithParam<OidText> {};

TEST_P(OidFromText, ParsesDottedTextOrBecomesInvalidAndEmpty) {
  const Oid oid(GetParam().text);
  EXPECT_EQ(oid.valid(), GetParam().valid);
  EXPECT_EQ(oid.get_printable(), GetParam().printable);
  if (!GetParam().valid) {
    EXPECT_EQ(oid.len(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, OidFromText,
                         ::testing::Values(OidText{"1.3.6.1", true, "1.3.6.1"},
                                           OidText{".1.3.6.1", true, "1.3.6.1"},
                                           OidText{"", true, ""},
                                           OidText{"0.0", true, "0.0"},
                                           OidText{"1.3.4294967295", true, "1.3.4294967295"},
                                           OidText{"1.3.4294967296", false, ""},
                                           OidText{"1..3", false, ""},
                                           OidText{"1.3.", false, ""},
                                           OidText{"..1", false, ""},
                                           OidText{" 1.3", false, ""},
                                           OidText{"1.3.x", false, ""},
                                           OidText{"-1.3", false, ""}));

TEST(Oid, NullTextGivesAValidEmptyOid) {
  const Oid oid(static_cast<const char*>(nullptr));
  EXPECT_TRUE(oid.valid());
  EXPECT_EQ(oid.len(), 0u);
}

TEST(Oid, OrdersByUnsignedSubidentifiersWithPrefixesFirst) {
  EXPECT_LT(Oid("1.3.6"), Oid("1.3.6.0"));
  EXPECT_LT(Oid("1.3.6.1"), Oid("1.3.6.2"));
  EXPECT_LT(Oid("1.3.2"), Oid("1.3.10"));
  EXPECT_LT(Oid("1.3.1"), Oid("1.3.4294967295"));
  EXPECT_GT(Oid("1.4"), Oid("1.3.6.1.4.1"));
  EXPECT_LE(Oid("1.3"), Oid("1.3"));
  EXPECT_GE(Oid("1.3"), Oid("1.3"));
  EXPECT_NE(Oid("1.3"), Oid("1.3.0"));
}

TEST(Oid, EditsAtTheEnd) {
  Oid oid("1.3.6");
  oid += 1;
  oid += Oid("4.1");
  EXPECT_EQ(oid, Oid("1.3.6.1.4.1"));
  EXPECT_EQ(oid.last(), 1u);
  EXPECT_EQ(oid.prefix(3), Oid("1.3.6"));
  EXPECT_EQ(oid.prefix(99), oid);
  EXPECT_TRUE(Oid("1.3.6").is_root_of(oid));
  EXPECT_TRUE(oid.is_root_of(oid));
  EXPECT_FALSE(Oid("1.3.7").is_root_of(oid));
  EXPECT_FALSE(oid.is_root_of(Oid("1.3.6")));
  oid.trim(2);
  EXPECT_EQ(oid, Oid("1.3.6.1"));
  oid.trim(10);
  EXPECT_EQ(oid.len(), 0u);
  EXPECT_EQ(oid.last(), 0u);
}

TEST(OctetStr, IsBinarySafeAndOrdersBytewise) {
  const unsigned char bytes[] = {0x80, 0x00, 0x41};
  const OctetStr binary(bytes, 3);
  EXPECT_EQ(binary.len(), 3u);
  EXPECT_EQ(binary[1], 0x00);
  EXPECT_EQ(binary.get_printable(), "80 00 41");
  EXPECT_EQ(OctetStr(static_cast<const char*>(nullptr)).len(), 0u);
  EXPECT_EQ(OctetStr("public").get_printable(), "public");
  EXPECT_NE(OctetStr("Public"), OctetStr("public"));
  EXPECT_LT(OctetStr("Public"), OctetStr("public"));
  EXPECT_LT(OctetStr("pub"), OctetStr("public"));
  EXPECT_LT(OctetStr("public"), binary);  // 0x70 < 0x80: unsigned octets
}

struct Printable {
  const char* name;
  std::shared_ptr<SnmpSyntax> value;
  std::string text;
};

class SyntaxPrintable : public ::testing::TestWithParam<Printable> {};

TEST_P(SyntaxPrintable, ShowsTheValue) {
  EXPECT_EQ(GetParam().value->get_printable(), GetParam().text);
  const std::unique_ptr<SnmpSyntax> copy(GetParam().value->clone());
  EXPECT_TRUE(copy->equals(*GetParam().value));
  EXPECT_EQ(copy->get_syntax(), GetParam().value->get_syntax());
}

const unsigned char kAddress[4] = {192, 168, 0, 255};

INSTANTIATE_TEST_SUITE_P(
    Values, SyntaxPrintable,
    ::testing::Values(Printable{"int_min", std::make_shared<SnmpInt32>(INT32_MIN), "-2147483648"},
                      Printable{"counter32", std::make_shared<Counter32>(4294967295u), "4294967295"},
                      Printable{"gauge32", std::make_shared<Gauge32>(7), "7"},
                      Printable{"timeticks", std::make_shared<TimeTicks>(100), "100"},
                      Printable{"counter64", std::make_shared<Counter64>(UINT64_MAX),
                                "18446744073709551615"},
                      Printable{"ip", std::make_shared<IpAddress>(kAddress), "192.168.0.255"},
                      Printable{"opaque", std::make_shared<Opaque>("x"), "x"},
                      Printable{"null", std::make_shared<Null>(), "NULL"},
                      Printable{"no_such_object", std::make_shared<Null>(sNMP_SYNTAX_NOSUCHOBJECT),
                                "noSuchObject"},
                      Printable{"no_such_instance",
                                std::make_shared<Null>(sNMP_SYNTAX_NOSUCHINSTANCE), "noSuchInstance"},
                      Printable{"end_of_mib_view", std::make_shared<Null>(sNMP_SYNTAX_ENDOFMIBVIEW),
                                "endOfMibView"}),
    [](const ::testing::TestParamInfo<Printable>& info) { return std::string(info.param.name); });

TEST(SnmpSyntax, EqualityNeedsTheSameSyntax) {
  EXPECT_FALSE(Counter32(5).equals(Gauge32(5)));
  EXPECT_FALSE(Gauge32(5).equals(TimeTicks(5)));
  EXPECT_FALSE(OctetStr("a").equals(Opaque("a")));
  EXPECT_FALSE(Null().equals(Null(sNMP_SYNTAX_ENDOFMIBVIEW)));
  EXPECT_FALSE(SnmpInt32(5).equals(Counter32(5)));
  EXPECT_FALSE(Counter64(5).equals(Counter32(5)));
  EXPECT_FALSE(Oid("1.3").equals(OctetStr("1.3")));
  EXPECT_TRUE(Oid("1.3").equals(Oid(".1.3")));
}

TEST(SnmpSyntax, OnlyTheThreeExceptionsAreExceptions) {
  EXPECT_TRUE(is_exception_syntax(sNMP_SYNTAX_NOSUCHOBJECT));
  EXPECT_TRUE(is_exception_syntax(sNMP_SYNTAX_NOSUCHINSTANCE));
  EXPECT_TRUE(is_exception_syntax(sNMP_SYNTAX_ENDOFMIBVIEW));
  EXPECT_FALSE(is_exception_syntax(sNMP_SYNTAX_NULL));
  EXPECT_FALSE(is_exception_syntax(0x83));
}

}  // namespace
}  // namespace Snmp_pp
