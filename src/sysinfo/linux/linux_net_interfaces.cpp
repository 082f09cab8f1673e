// Network interfaces on Linux: names from if_nameindex, configuration by
// ioctl, counters from /proc/net/dev (64-bit, unlike getifaddrs' link stats).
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

class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

int queryConfig(const char* name, sigar_net_interface_config_t& config) {
    ifreq request{};
    if (!makeRequest(name, request)) {
        return ENODEV;
    }
    Socket socket;
    if (socket.get() < 0) {
        return errno;
    }
    if (ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0) {
        return errno;
    }
    config = sigar_net_interface_config_t{};
    copyText(config.name, name);
    config.flags = apiFlags(request.ifr_flags);
    if (const int status = queryIpv4(socket.get(), SIOCGIFADDR, name, config.address)) {
        return status;
    }
    return queryIpv4(socket.get(), SIOCGIFNETMASK, name, config.netmask);
}

int listInterfaceNames(std::vector<std::string>& names) {
    struct if_nameindex* links = if_nameindex();
    if (links == nullptr) {
        return errno;
    }
    std::vector<std::pair<unsigned, std::string>> indexed;
    for (const struct if_nameindex* entry = links; entry->if_index != 0 && entry->if_name != nullptr;
         ++entry) {
        indexed.emplace_back(entry->if_index, entry->if_name);
    }
    if_freenameindex(links);
    std::sort(indexed.begin(), indexed.end());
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
    std::vector<std::string> names;
    if (const int status = listInterfaceNames(names)) {
        return status;
    }
    return fillList(list, names);
}

int sigar_net_interface_list_destroy(sigar_t* sigar, sigar_net_interface_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    releaseList(list);
    return SIGAR_OK;
}

int sigar_net_interface_config_get(sigar_t* sigar, const char* name,
                                   sigar_net_interface_config_t* config) {
    if (sigar == nullptr || name == nullptr || config == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    sigar_net_interface_config_t result;
    if (const int status = queryConfig(name, result)) {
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
    if (const int status = readWholeFile("/proc/net/dev", sigar->scratch)) {
        return status;
    }
    const auto counters = findInterfaceCounters(sigar->scratch, name);
    if (!counters) {
        return ENODEV;
    }
    *stat = *counters;
    return SIGAR_OK;
}

}  // extern "C"
