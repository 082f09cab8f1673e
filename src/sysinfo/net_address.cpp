// sigar_net_address_to_string: text form of an address record, shared by every
// backend. The buffer is emptied first so a failure leaves "".
#include "sysinfo/sigar.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kUnsetAddressText[] = "0.0.0.0";

int formatInet(int family, const void* address, char* buf) {
    if (inet_ntop(family, address, buf, SIGAR_INET6_ADDRSTRLEN) == nullptr) {
        buf[0] = '\0';
        return errno;
    }
    return SIGAR_OK;
}

int formatLink(const unsigned char* mac, char* buf) {
    std::snprintf(buf, SIGAR_INET6_ADDRSTRLEN, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1],
                  mac[2], mac[3], mac[4], mac[5]);
    return SIGAR_OK;
}

}  // namespace

extern "C" int sigar_net_address_to_string(sigar_t*, sigar_net_address_t* address, char* buf) {
    if (buf == nullptr) {
        return EINVAL;
    }
    buf[0] = '\0';
    if (address == nullptr) {
        return EINVAL;
    }
    switch (address->family) {
        case SIGAR_AF_UNSPEC:
            std::memcpy(buf, kUnsetAddressText, sizeof kUnsetAddressText);
            return SIGAR_OK;
        case SIGAR_AF_INET:
            return formatInet(AF_INET, &address->addr.in, buf);
        case SIGAR_AF_INET6:
            return formatInet(AF_INET6, address->addr.in6, buf);
        case SIGAR_AF_LINK:
            return formatLink(address->addr.mac, buf);
        default:
            return EINVAL;
    }
}
