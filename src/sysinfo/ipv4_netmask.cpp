#include "sysinfo/ipv4_netmask.h"

#include <cstring>

namespace hp::sysinfo {

std::optional<std::uint32_t> netmaskOfPrefix(unsigned prefixLength) {
    constexpr unsigned kAddressBits = 32;
    if (prefixLength > kAddressBits) {
        return std::nullopt;
    }
    // Built byte by byte so the result is network order whatever the host's order.
    unsigned char bytes[4] = {};
    for (unsigned bit = 0; bit < prefixLength; ++bit) {
        bytes[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
    }
    std::uint32_t mask = 0;
    std::memcpy(&mask, bytes, sizeof mask);
    return mask;
}

}  // namespace hp::sysinfo
