#include "agent_framework/snmp_engine_id.h"

namespace Agentpp {

namespace {

const unsigned char kEnterpriseTextFormat[] = {0x80, 0x00, 0xEA, 0x60, 0x04};
// RFC 3411 §5: at most 32 octets in all.
constexpr std::size_t kMaxTextLength = 32 - sizeof kEnterpriseTextFormat;

}  // namespace

OctetStr SnmpEngineID::create_engine_id(unsigned short port) { return create_engine_id(port, local_host_name()); }

OctetStr SnmpEngineID::create_engine_id(unsigned short port, const std::string& host_name) {
  std::string id(reinterpret_cast<const char*>(kEnterpriseTextFormat), sizeof kEnterpriseTextFormat);
  id += (std::to_string(port) + "@" + host_name).substr(0, kMaxTextLength);
  return OctetStr(id);
}

}  // namespace Agentpp
