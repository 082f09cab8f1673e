// The agent's SNMPv3 engine identifier (RFC 3411 §5 SnmpEngineID), made
// from the host name and the UDP port so that it stays the same at every
// start on one host and port and differs between agents on different ports.
#pragma once

#include <string>

#include "snmp/smi.h"

namespace Agentpp {

using namespace Snmp_pp;

class SnmpEngineID {
 public:
  // 0x80 0x00 0xEA 0x60 (enterprise 60000 with the RFC 3411 format bit),
  // format octet 0x04 (text), then "<port>@<host name>" cut to 27 octets.
  static OctetStr create_engine_id(unsigned short port);
  static OctetStr create_engine_id(unsigned short port, const std::string& host_name);
};

// The name of the local host; empty when the system does not tell it.
// One implementation per platform (snmp_engine_id_posix.cpp,
// snmp_engine_id_win32.cpp).
std::string local_host_name();

}  // namespace Agentpp
