// Log entries of the framework itself.
#pragma once

#include <string>

#include "snmp/log.h"

namespace Agentpp {

constexpr const char* kFrameworkLogModule = "agent";

// One entry of a text and a detail text (an OID, a file name).
void log_framework(unsigned char type, const char* text, const std::string& detail);
// One entry of a text alone.
void log_framework(unsigned char type, const char* text);

}  // namespace Agentpp
