#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <cstring>
#include <string>

namespace {

sigar_net_address_t inet(const char* dotted) {
    sigar_net_address_t address{};
    address.family = SIGAR_AF_INET;
    inet_pton(AF_INET, dotted, &address.addr.in);
    return address;
}

sigar_net_address_t inet6(const char* text) {
    sigar_net_address_t address{};
    address.family = SIGAR_AF_INET6;
    inet_pton(AF_INET6, text, address.addr.in6);
    return address;
}

sigar_net_address_t link(std::initializer_list<unsigned char> mac) {
    sigar_net_address_t address{};
    address.family = SIGAR_AF_LINK;
    std::copy(mac.begin(), mac.end(), address.addr.mac);
    return address;
}

sigar_net_address_t family(int number) {
    sigar_net_address_t address{};
    address.family = number;
    return address;
}

struct AddressCase {
    sigar_net_address_t address;
    int status;
    std::string text;
};

TEST(NetAddressToString, FormatsEachFamilyAndEmptiesTheBufferFirst) {
    const AddressCase cases[] = {
        {sigar_net_address_t{}, 0, "0.0.0.0"},
        {inet("192.0.2.1"), 0, "192.0.2.1"},
        {inet("255.255.255.0"), 0, "255.255.255.0"},
        {inet6("2001:db8::1"), 0, "2001:db8::1"},
        {inet6("::ffff:192.0.2.1"), 0, "::ffff:192.0.2.1"},
        {link({0x02, 0xab, 0x00, 0x10, 0xfe, 0x01}), 0, "02:ab:00:10:fe:01"},
        {family(99), EINVAL, ""},
    };
    for (const AddressCase& c : cases) {
        char buf[SIGAR_INET6_ADDRSTRLEN];
        std::memset(buf, 'x', sizeof buf);
        sigar_net_address_t address = c.address;
        EXPECT_EQ(sigar_net_address_to_string(nullptr, &address, buf), c.status) << c.text;
        EXPECT_EQ(std::string(buf), c.text);
    }
}

}  // namespace
