#include "snmp/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Snmp_pp {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// SNMPv2c get of sysDescr.0, community "public", request id 0x12345678.
const char kV2cGet[] =
    "30 26 02 01 01 04 06 70 75 62 6C 69 63 A0 19 02 04 12 34 56 78 02 01 00 02 01 00"
    " 30 0B 30 09 06 05 2B 06 01 02 01 05 00";

Bytes with_version(const char* version_element) {
  const Bytes message = hex(kV2cGet);
  const Bytes version = hex(version_element);
  Bytes result(message.begin(), message.begin() + 2);
  result.insert(result.end(), version.begin(), version.end());
  result.insert(result.end(), message.begin() + 5, message.end());
  result[1] = static_cast<unsigned char>(result.size() - 2);
  return result;
}

Bytes with_pdu_tag(unsigned char tag) {
  Bytes message = hex(kV2cGet);
  message[13] = tag;
  return message;
}

CommunityMessage sample_response(std::int32_t version, std::size_t bindings) {
  CommunityMessage message;
  message.version = version;
  message.community = OctetStr("public");
  message.pdu.type = sNMP_PDU_RESPONSE;
  message.pdu.request_id = 77;
  for (std::size_t i = 0; i < bindings; ++i) {
    Oid name("1.3.6.1.2.1.2.2.1.2");
    name += static_cast<std::uint32_t>(i + 1);
    message.pdu.vbs.emplace_back(name, OctetStr("interface description"));
  }
  return message;
}

TEST(CommunityMessage, DecodesAV2cGet) {
  const Bytes input = hex(kV2cGet);
  CommunityMessage message;
  ASSERT_EQ(decode_community_message(input.data(), input.size(), message), MESSAGE_OK);
  EXPECT_EQ(message.version, version2c);
  EXPECT_EQ(message.community, OctetStr("public"));
  EXPECT_EQ(message.pdu.type, sNMP_PDU_GET);
  EXPECT_EQ(message.pdu.request_id, 0x12345678);
  ASSERT_EQ(message.pdu.vbs.size(), 1u);
  EXPECT_EQ(message.pdu.vbs[0].get_oid(), Oid("1.3.6.1.2.1"));
  EXPECT_EQ(message.pdu.vbs[0].get_syntax(), sNMP_SYNTAX_NULL);
}

TEST(CommunityMessage, ReencodesToTheSameOctets) {
  const Bytes input = hex(kV2cGet);
  CommunityMessage message;
  ASSERT_EQ(decode_community_message(input.data(), input.size(), message), MESSAGE_OK);
  Bytes output;
  ASSERT_EQ(encode_community_message(message, output), BER_OK);
  EXPECT_EQ(output, input);
}

struct StatusCase {
  const char* name;
  Bytes bytes;
  MessageStatus expected;
};

std::vector<StatusCase> status_cases() {
  const Bytes good = hex(kV2cGet);
  Bytes trailing = good;
  trailing.push_back(0x00);
  Bytes cut = good;
  cut.pop_back();
  Bytes outer_too_long = good;
  outer_too_long[1] += 1;
  Bytes v1_bulk = with_pdu_tag(sNMP_PDU_GETBULK);
  v1_bulk[4] = 0x00;
  Bytes v1_exception = good;
  v1_exception[4] = 0x00;
  v1_exception[good.size() - 2] = sNMP_SYNTAX_ENDOFMIBVIEW;
  Bytes community_not_octets = good;
  community_not_octets[5] = 0x06;
  return {
      {"v2c_get", good, MESSAGE_OK},
      {"v2c_bulk", with_pdu_tag(sNMP_PDU_GETBULK), MESSAGE_OK},
      {"v1_get", with_version("02 01 00"), MESSAGE_OK},
      {"version_3", with_version("02 01 03"), MESSAGE_VERSION3},
      {"version_2", with_version("02 01 02"), MESSAGE_BAD_VERSION},
      {"version_minus_1", with_version("02 01 FF"), MESSAGE_BAD_VERSION},
      {"version_large", with_version("02 04 7F FF FF FF"), MESSAGE_BAD_VERSION},
      {"version_non_minimal", with_version("02 02 00 01"), MESSAGE_PARSE_ERROR},
      {"version_not_integer", with_version("04 01 01"), MESSAGE_PARSE_ERROR},
      {"empty", {}, MESSAGE_PARSE_ERROR},
      {"trailing_garbage", trailing, MESSAGE_PARSE_ERROR},
      {"cut_by_one", cut, MESSAGE_PARSE_ERROR},
      {"outer_length_overruns", outer_too_long, MESSAGE_PARSE_ERROR},
      {"not_a_sequence", hex("31 03 02 01 01"), MESSAGE_PARSE_ERROR},
      {"indefinite_outer", hex("30 80 02 01 01 00 00"), MESSAGE_PARSE_ERROR},
      {"community_not_octets", community_not_octets, MESSAGE_PARSE_ERROR},
      {"v1_getbulk", v1_bulk, MESSAGE_PARSE_ERROR},
      {"v1_exception_value", v1_exception, MESSAGE_PARSE_ERROR},
      {"v1_trap_pdu", with_pdu_tag(sNMP_PDU_V1TRAP), MESSAGE_PARSE_ERROR},
      {"unknown_pdu", with_pdu_tag(0xA9), MESSAGE_PARSE_ERROR},
      {"bad_version_beats_bad_body", hex("30 05 02 01 07 FF FF"), MESSAGE_BAD_VERSION},
  };
}

class CommunityMessageStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CommunityMessageStatus, TellsParseErrorsBadVersionsAndV3Apart) {
  const Bytes& input = GetParam().bytes;
  CommunityMessage message;
  EXPECT_EQ(decode_community_message(input.data(), input.size(), message), GetParam().expected);
  std::int32_t version = -1;
  const MessageStatus peeked = peek_message_version(input.data(), input.size(), version);
  if (GetParam().expected != MESSAGE_PARSE_ERROR) {
    EXPECT_EQ(peeked, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, CommunityMessageStatus, ::testing::ValuesIn(status_cases()),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CommunityMessage, PeekReportsTheVersionOfAV3Message) {
  const Bytes input = with_version("02 01 03");
  std::int32_t version = 0;
  EXPECT_EQ(peek_message_version(input.data(), input.size(), version), MESSAGE_VERSION3);
  EXPECT_EQ(version, version3);
}

// ------------------------------------------------------------- tooBig

class TooBigResponse : public ::testing::TestWithParam<std::int32_t> {
 protected:
  Pdu request() const {
    Pdu pdu;
    pdu.type = sNMP_PDU_GET;
    pdu.request_id = 77;
    pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.1.1.0"));
    pdu.vbs.emplace_back(Oid("1.3.6.1.2.1.1.5.0"));
    return pdu;
  }

  CommunityMessage decode(const Bytes& encoded) const {
    CommunityMessage message;
    EXPECT_EQ(decode_community_message(encoded.data(), encoded.size(), message), MESSAGE_OK);
    return message;
  }
};

TEST_P(TooBigResponse, ResponseWithinTheLimitIsSentAsItIs) {
  const CommunityMessage response = sample_response(GetParam(), 3);
  Bytes encoded;
  ASSERT_EQ(encode_response(response, request(), kAgentMaxMessageSize, encoded), RESPONSE_ENCODED);
  EXPECT_EQ(decode(encoded).pdu.vbs.size(), 3u);
}

TEST_P(TooBigResponse, OversizedResponseBecomesTooBigOfItsVersion) {
  const CommunityMessage response = sample_response(GetParam(), 3000);
  Bytes encoded;
  ASSERT_EQ(encode_response(response, request(), kAgentMaxMessageSize, encoded), RESPONSE_TOO_BIG);
  ASSERT_LE(encoded.size(), kAgentMaxMessageSize);
  const CommunityMessage sent = decode(encoded);
  EXPECT_EQ(sent.version, GetParam());
  EXPECT_EQ(sent.community, OctetStr("public"));
  EXPECT_EQ(sent.pdu.type, sNMP_PDU_RESPONSE);
  EXPECT_EQ(sent.pdu.request_id, 77);
  EXPECT_EQ(sent.pdu.error_status, SNMP_ERROR_TOO_BIG);
  EXPECT_EQ(sent.pdu.error_index, 0);
  if (GetParam() == version1) {
    ASSERT_EQ(sent.pdu.vbs.size(), 2u);
    EXPECT_EQ(sent.pdu.vbs[1].get_oid(), Oid("1.3.6.1.2.1.1.5.0"));
  } else {
    EXPECT_TRUE(sent.pdu.vbs.empty());
  }
}

TEST_P(TooBigResponse, NothingIsSentWhenEvenTooBigDoesNotFit) {
  const CommunityMessage response = sample_response(GetParam(), 3);
  Bytes encoded;
  EXPECT_EQ(encode_response(response, request(), 20, encoded), RESPONSE_DROPPED);
  EXPECT_TRUE(encoded.empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, TooBigResponse, ::testing::Values(version1, version2c),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                           return info.param == version1 ? std::string("v1") : std::string("v2c");
                         });

TEST(TooBigResponse, LimitIsInclusive) {
  const CommunityMessage response = sample_response(version2c, 1);
  Bytes exact;
  ASSERT_EQ(encode_community_message(response, exact), BER_OK);
  Bytes encoded;
  EXPECT_EQ(encode_response(response, response.pdu, exact.size(), encoded), RESPONSE_ENCODED);
  EXPECT_EQ(encode_response(response, response.pdu, exact.size() - 1, encoded), RESPONSE_TOO_BIG);
}

}  // namespace
}  // namespace Snmp_pp
