// IPv4 netmask of an address's prefix length.
#ifndef HOSTPROBE_SYSINFO_IPV4_NETMASK_H
#define HOSTPROBE_SYSINFO_IPV4_NETMASK_H

#include <cstdint>
#include <optional>

namespace hp::sysinfo {

// The mask with `prefixLength` leading one bits, in network byte order (as
// sigar_net_address_t holds it); nothing for a length above 32.
std::optional<std::uint32_t> netmaskOfPrefix(unsigned prefixLength);

}  // namespace hp::sysinfo

#endif
