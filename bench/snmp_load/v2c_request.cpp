#include "v2c_request.h"

#include <cstdlib>

namespace snmp_load {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kNull = 0x05;
constexpr unsigned char kObjectId = 0x06;
constexpr unsigned char kGetRequest = 0xA0;
constexpr unsigned char kGetBulkRequest = 0xA5;
constexpr unsigned char kResponse = 0xA2;
constexpr unsigned char kFirstException = 0x80;  // noSuchObject, noSuchInstance, endOfMibView
constexpr unsigned char kLastException = 0x82;

// sysDescr.0 and sysUpTime.0, already BER-encoded (1.3 packs into 0x2B).
const Bytes kSysDescr0 = {0x2B, 6, 1, 2, 1, 1, 1, 0};
const Bytes kSysUpTime0 = {0x2B, 6, 1, 2, 1, 1, 3, 0};

void append_length(Bytes& out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<unsigned char>(length));
    return;
  }
  Bytes octets;
  for (; length != 0; length >>= 8) octets.insert(octets.begin(), static_cast<unsigned char>(length & 0xFF));
  out.push_back(static_cast<unsigned char>(0x80 | octets.size()));
  out.insert(out.end(), octets.begin(), octets.end());
}

Bytes tlv(unsigned char tag, const Bytes& content) {
  Bytes out{tag};
  append_length(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes integer(std::uint32_t value) {
  Bytes content;
  do {
    content.insert(content.begin(), static_cast<unsigned char>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  if (content.front() & 0x80) content.insert(content.begin(), 0);
  return tlv(kInteger, content);
}

// The BER content of a dotted OID (X.690 8.19); empty when malformed.
Bytes encode_oid(const std::string& dotted) {
  std::vector<std::uint32_t> subids;
  const char* at = dotted.c_str();
  if (*at == '.') ++at;
  while (*at != '\0') {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 10);
    if (end == at || value > 0xFFFFFFFFUL || (*end != '.' && *end != '\0')) return {};
    subids.push_back(static_cast<std::uint32_t>(value));
    at = *end == '.' ? end + 1 : end;
  }
  if (subids.size() < 2 || subids[0] > 2 || (subids[0] < 2 && subids[1] > 39)) return {};
  subids[1] += subids[0] * 40;
  Bytes out;
  for (std::size_t i = 1; i < subids.size(); ++i) {
    Bytes septets{static_cast<unsigned char>(subids[i] & 0x7F)};
    for (std::uint32_t rest = subids[i] >> 7; rest != 0; rest >>= 7) {
      septets.insert(septets.begin(), static_cast<unsigned char>(0x80 | (rest & 0x7F)));
    }
    out.insert(out.end(), septets.begin(), septets.end());
  }
  return out;
}

Bytes null_varbind(const Bytes& oid) { return tlv(kSequence, concat({tlv(kObjectId, oid), tlv(kNull, {})})); }

// A bounded reader of one TLV at a time; every read checks the remaining size.
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : at_(data), end_(data + size) {}

  bool read(unsigned char& tag, Reader& content) {
    if (end_ - at_ < 2) return false;
    tag = *at_++;
    std::size_t length = *at_++;
    if (length & 0x80) {
      const std::size_t octets = length & 0x7F;
      if (octets == 0 || octets > 4 || static_cast<std::size_t>(end_ - at_) < octets) return false;
      length = 0;
      for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | *at_++;
    }
    if (static_cast<std::size_t>(end_ - at_) < length) return false;
    content = Reader(at_, length);
    at_ += length;
    return true;
  }

  bool read_expected(unsigned char expected, Reader& content) {
    unsigned char tag = 0;
    return read(tag, content) && tag == expected;
  }

  bool read_integer(long long& value) {
    Reader content(nullptr, 0);
    if (!read_expected(kInteger, content) || content.size() == 0 || content.size() > 5) return false;
    value = (content.at_[0] & 0x80) ? -1 : 0;
    for (const unsigned char* p = content.at_; p != content.end_; ++p) value = (value * 256) | *p;
    return true;
  }

  std::size_t size() const { return static_cast<std::size_t>(end_ - at_); }
  bool empty() const { return at_ == end_; }

 private:
  const unsigned char* at_;
  const unsigned char* end_;
};

// Counts the varbinds and tells whether each carries a real value.
bool read_varbinds(Reader& list, int& count, bool& all_values) {
  count = 0;
  all_values = true;
  while (!list.empty()) {
    Reader varbind(nullptr, 0), name(nullptr, 0), value(nullptr, 0);
    unsigned char value_tag = 0;
    if (!list.read_expected(kSequence, varbind) || !varbind.read_expected(kObjectId, name) ||
        !varbind.read(value_tag, value)) {
      return false;
    }
    if (value_tag >= kFirstException && value_tag <= kLastException) all_values = false;
    ++count;
  }
  return true;
}

}  // namespace

V2cRequest V2cRequest::get_system(const std::string& community) {
  return V2cRequest(community, kGetRequest, 0, 0, {kSysDescr0, kSysUpTime0}, 2);
}

V2cRequest V2cRequest::bulk_after(const std::string& community, const std::string& dotted_oid, int max_repetitions) {
  const Bytes oid = encode_oid(dotted_oid);
  if (oid.empty() || max_repetitions < 1) return V2cRequest(community, kGetBulkRequest, 0, 0, {}, 0);
  return V2cRequest(community, kGetBulkRequest, 0, static_cast<std::uint32_t>(max_repetitions), {oid},
                    max_repetitions);
}

// second and third are error-status and error-index, or for GETBULK
// non-repeaters and max-repetitions.
V2cRequest::V2cRequest(const std::string& community, unsigned char pdu_type, std::uint32_t second,
                       std::uint32_t third, const std::vector<Bytes>& oids, int expected_varbinds)
    : expected_varbinds_(expected_varbinds) {
  if (oids.empty()) return;
  Bytes list;
  for (const Bytes& oid : oids) {
    const Bytes varbind = null_varbind(oid);
    list.insert(list.end(), varbind.begin(), varbind.end());
  }
  const Bytes request_id = {kInteger, 4, 0, 0, 0, 0};
  const Bytes pdu_head = concat({request_id, integer(second), integer(third)});
  const Bytes varbinds = tlv(kSequence, list);
  const Bytes pdu = tlv(pdu_type, concat({pdu_head, varbinds}));
  const Bytes head = concat({tlv(kInteger, {1}), tlv(kOctetString, Bytes(community.begin(), community.end()))});
  bytes_ = tlv(kSequence, concat({head, pdu}));
  // The request-id is the first field after the PDU's tag and length.
  request_id_at_ = bytes_.size() - pdu_head.size() - varbinds.size() + 2;
}

const std::vector<unsigned char>& V2cRequest::with_request_id(std::uint32_t request_id) {
  for (int i = 3; i >= 0; --i, request_id >>= 8) bytes_[request_id_at_ + i] = static_cast<unsigned char>(request_id);
  return bytes_;
}

bool read_v2c_response(const unsigned char* data, std::size_t size, int expected_varbinds, V2cResponse& out) {
  Reader body(nullptr, 0), community(nullptr, 0), pdu(nullptr, 0), list(nullptr, 0);
  long long version = 0, request_id = 0, error_status = 0, error_index = 0;
  if (!Reader(data, size).read_expected(kSequence, body) || !body.read_integer(version) || version != 1 ||
      !body.read_expected(kOctetString, community) || !body.read_expected(kResponse, pdu) ||
      !pdu.read_integer(request_id) || !pdu.read_integer(error_status) || !pdu.read_integer(error_index) ||
      !pdu.read_expected(kSequence, list)) {
    return false;
  }
  int count = 0;
  bool all_values = false;
  if (!read_varbinds(list, count, all_values)) return false;
  out.request_id = static_cast<std::uint32_t>(request_id);
  out.outcome = (error_status == 0 && count == expected_varbinds && all_values) ? Outcome::answered : Outcome::refused;
  return true;
}

}  // namespace snmp_load
