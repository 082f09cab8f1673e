#include "usm_get_transport.h"

namespace snmp_load {

std::unique_ptr<GetTransport> open_usm_transport(const LoadOptions&, std::string& error) {
  error = "built without Net-SNMP's library (Debian libsnmp-dev): no SNMPv3 load";
  return nullptr;
}

}  // namespace snmp_load
