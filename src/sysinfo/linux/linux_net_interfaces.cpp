// Network interfaces on Linux: names and counters from /proc/net/dev (64-bit,
// unlike getifaddrs' link stats; and far cheaper to read than a netlink link
// dump), order and configuration by ioctl on one socket kept in the handle.
// A list query reads the file once and serves its counters to the counter
// queries until the list is destroyed, so a table rebuild costs one read of
// the file, not one per row.
#include "sysinfo/fixed_text.h"
#include "sysinfo/linux/file_reader.h"
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/linux/net_dev_parser.h"
#include "sysinfo/record_lists.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::linux_host;

namespace {

struct FlagBit {
    short os;
    sigar_uint64_t api;
};

// Spelled out bit by bit so the API's values never depend on the OS headers.
constexpr FlagBit kFlagBits[] = {
    {IFF_UP, SIGAR_IFF_UP},           {IFF_BROADCAST, SIGAR_IFF_BROADCAST},
    {IFF_DEBUG, SIGAR_IFF_DEBUG},     {IFF_LOOPBACK, SIGAR_IFF_LOOPBACK},
    {IFF_POINTOPOINT, SIGAR_IFF_POINTOPOINT}, {IFF_NOTRAILERS, SIGAR_IFF_NOTRAILERS},
    {IFF_RUNNING, SIGAR_IFF_RUNNING}, {IFF_NOARP, SIGAR_IFF_NOARP},
    {IFF_PROMISC, SIGAR_IFF_PROMISC}, {IFF_ALLMULTI, SIGAR_IFF_ALLMULTI},
    {IFF_MULTICAST, SIGAR_IFF_MULTICAST},
};

sigar_uint64_t apiFlags(short osFlags) {
    sigar_uint64_t flags = 0;
    for (const FlagBit& bit : kFlagBits) {
        if ((osFlags & bit.os) != 0) {
            flags |= bit.api;
        }
    }
    return flags;
}

bool makeRequest(const char* name, ifreq& request) {
    if (std::strlen(name) >= IFNAMSIZ) {
        return false;
    }
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    return true;
}

// The IPv4 value of SIOCGIFADDR or SIOCGIFNETMASK. No IPv4 address on the link
// (EADDRNOTAVAIL) leaves the address unset and is no failure.
int queryIpv4(int fd, unsigned long command, const char* name, sigar_net_address_t& address) {
    ifreq request{};
    makeRequest(name, request);
    address = sigar_net_address_t{};
    if (ioctl(fd, command, &request) != 0) {
        return errno == EADDRNOTAVAIL ? 0 : errno;
    }
    sockaddr_in inet{};
    std::memcpy(&inet, &request.ifr_addr, sizeof inet);
    address.family = SIGAR_AF_INET;
    address.addr.in = inet.sin_addr.s_addr;
    return 0;
}

// The handle's socket for interface ioctls, opened on first use.
int interfaceSocket(sigar_t* sigar, int& fd) {
    if (sigar->netSocket < 0) {
        sigar->netSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (sigar->netSocket < 0) {
            return errno;
        }
    }
    fd = sigar->netSocket;
    return 0;
}

int queryConfig(sigar_t* sigar, const char* name, sigar_net_interface_config_t& config) {
    ifreq request{};
    if (!makeRequest(name, request)) {
        return ENODEV;
    }
    int fd = -1;
    if (const int status = interfaceSocket(sigar, fd)) {
        return status;
    }
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        return errno;
    }
    config = sigar_net_interface_config_t{};
    copyText(config.name, name);
    config.flags = apiFlags(request.ifr_flags);
    if (const int status = queryIpv4(fd, SIOCGIFADDR, name, config.address)) {
        return status;
    }
    return queryIpv4(fd, SIOCGIFNETMASK, name, config.netmask);
}

void dropCounters(sigar_t* sigar) {
    sigar->netCountersHeld = false;
    sigar->netCounters.clear();
}

int findCounters(sigar_t* sigar, const char* name, sigar_net_interface_stat_t& stat) {
    if (sigar->netCountersHeld) {
        const auto held = sigar->netCounters.find(name);
        if (held == sigar->netCounters.end()) {
            return ENODEV;
        }
        stat = held->second;
        return 0;
    }
    if (const int status = readWholeFile("/proc/net/dev", sigar->scratch)) {
        return status;
    }
    const auto counters = findInterfaceCounters(sigar->scratch, name);
    if (!counters) {
        return ENODEV;
    }
    stat = *counters;
    return 0;
}

// The interface's ifindex; 0 when it is gone (or has a name no link can have).
unsigned interfaceIndex(int fd, const std::string& name) {
    ifreq request{};
    if (!makeRequest(name.c_str(), request) || ioctl(fd, SIOCGIFINDEX, &request) != 0) {
        return 0;
    }
    return static_cast<unsigned>(request.ifr_ifindex);
}

// The names of the interfaces that /proc/net/dev lists, in ifindex order, from
// one read of the file whose counters the handle then holds. A name that has
// no ifindex any more belongs to a link removed since the read: left out.
int listInterfaceNames(sigar_t* sigar, std::vector<std::string>& names) {
    int fd = -1;
    if (const int status = interfaceSocket(sigar, fd)) {
        return status;
    }
    if (const int status = readWholeFile("/proc/net/dev", sigar->scratch)) {
        return status;
    }
    readAllInterfaceCounters(sigar->scratch, sigar->netCounters);
    std::vector<std::pair<unsigned, std::string>> indexed;
    indexed.reserve(sigar->netCounters.size());
    for (const auto& link : sigar->netCounters) {
        if (const unsigned index = interfaceIndex(fd, link.first)) {
            indexed.emplace_back(index, link.first);
        }
    }
    std::sort(indexed.begin(), indexed.end());
    names.reserve(indexed.size());
    for (auto& link : indexed) {
        names.push_back(std::move(link.second));
    }
    return 0;
}

}  // namespace

extern "C" {

int sigar_net_interface_list_get(sigar_t* sigar, sigar_net_interface_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    dropCounters(sigar);
    std::vector<std::string> names;
    int status = listInterfaceNames(sigar, names);
    if (status == 0) {
        status = fillList(list, names);
    }
    if (status != 0) {
        dropCounters(sigar);
        return status;
    }
    sigar->netCountersHeld = true;
    return SIGAR_OK;
}

int sigar_net_interface_list_destroy(sigar_t* sigar, sigar_net_interface_list_t* list) {
    return destroyList(sigar, list, [sigar] { dropCounters(sigar); });
}

int sigar_net_interface_config_get(sigar_t* sigar, const char* name,
                                   sigar_net_interface_config_t* config) {
    if (sigar == nullptr || name == nullptr || config == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    sigar_net_interface_config_t result;
    if (const int status = queryConfig(sigar, name, result)) {
        return status;
    }
    *config = result;
    return SIGAR_OK;
}

int sigar_net_interface_stat_get(sigar_t* sigar, const char* name,
                                 sigar_net_interface_stat_t* stat) {
    if (sigar == nullptr || name == nullptr || stat == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    sigar_net_interface_stat_t result;
    if (const int status = findCounters(sigar, name, result)) {
        return status;
    }
    *stat = result;
    return SIGAR_OK;
}

}  // extern "C"
