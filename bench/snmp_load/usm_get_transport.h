// SNMPv3 authPriv GETs (HMAC-SHA, DES) through a manager-side USM. The
// generator builds with Net-SNMP's library when it is installed; without it
// this transport reports that it is missing.
#pragma once

#include <memory>
#include <string>

#include "load_options.h"
#include "load_tally.h"

namespace snmp_load {

// Opens a session to 127.0.0.1:options.port (engine discovery included), or
// returns null with a message.
std::unique_ptr<GetTransport> open_usm_transport(const LoadOptions& options, std::string& error);

}  // namespace snmp_load
