// Network interfaces on Windows: adapters and their addresses from
// GetAdaptersAddresses, named by their friendly names; 64-bit counters from
// GetIfEntry2. While an interface list is held its adapters answer the
// config and counter queries; outside a list each query loads them anew.
#include "sysinfo/windows/adapter_list.h"

#include <netioapi.h>

#include "sysinfo/adapter_flags.h"
#include "sysinfo/fixed_text.h"
#include "sysinfo/ipv4_netmask.h"
#include "sysinfo/record_lists.h"
#include "sysinfo/windows/windows_handle.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::windows_host;

static_assert(IF_TYPE_SOFTWARE_LOOPBACK == kIfTypeSoftwareLoopback &&
                  static_cast<unsigned>(IfOperStatusUp) == kOperStatusUp &&
                  static_cast<unsigned>(IfOperStatusTesting) == kOperStatusTesting &&
                  static_cast<unsigned>(IfOperStatusDormant) == kOperStatusDormant,
              "adapter facts as documented");

namespace {

// The first IPv4 address with its netmask, and the first IPv6 address.
void fillAddresses(const IP_ADAPTER_ADDRESSES& adapter, sigar_net_interface_config_t& config) {
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter.FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
        const sockaddr* address = unicast->Address.lpSockaddr;
        if (address == nullptr) {
            continue;
        }
        if (address->sa_family == AF_INET && config.address.family == SIGAR_AF_UNSPEC) {
            const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
            config.address.family = SIGAR_AF_INET;
            config.address.addr.in = inet->sin_addr.s_addr;
            if (const auto mask = netmaskOfPrefix(unicast->OnLinkPrefixLength)) {
                config.netmask.family = SIGAR_AF_INET;
                config.netmask.addr.in = *mask;
            }
        } else if (address->sa_family == AF_INET6 && config.address6.family == SIGAR_AF_UNSPEC) {
            const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(address);
            config.address6.family = SIGAR_AF_INET6;
            std::memcpy(config.address6.addr.in6, &inet6->sin6_addr, sizeof config.address6.addr.in6);
        }
    }
}

// The adapter named `name`, from the held list or else from `fresh`, loaded
// now: 0, ENODEV or the query's status. The caller holds the handle's lock.
int findAdapter(const sigar_t* sigar, AdapterList& fresh, const char* name, const IP_ADAPTER_ADDRESSES*& adapter) {
    const AdapterList* adapters = &sigar->adapters;
    if (!sigar->adaptersHeld) {
        if (const int status = fresh.load()) {
            return status;
        }
        adapters = &fresh;
    }
    adapter = adapters->find(name);
    return adapter == nullptr ? ENODEV : 0;
}

sigar_net_interface_stat_t countersOf(const MIB_IF_ROW2& row) {
    sigar_net_interface_stat_t stat{};
    stat.rx_packets = row.InUcastPkts + row.InNUcastPkts;
    stat.tx_packets = row.OutUcastPkts + row.OutNUcastPkts;
    stat.rx_errors = row.InErrors;
    stat.tx_errors = row.OutErrors;
    stat.rx_dropped = row.InDiscards;
    stat.tx_dropped = row.OutDiscards;
    stat.rx_bytes = row.InOctets;
    stat.tx_bytes = row.OutOctets;
    return stat;
}

}  // namespace

extern "C" {

int sigar_net_interface_list_get(sigar_t* sigar, sigar_net_interface_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    sigar->adaptersHeld = false;
    if (const int status = sigar->adapters.load()) {
        return status;
    }
    std::vector<std::string> names;
    for (const IP_ADAPTER_ADDRESSES* adapter = sigar->adapters.first(); adapter != nullptr; adapter = adapter->Next) {
        names.push_back(AdapterList::nameOf(*adapter));
    }
    const int status = fillList(list, names);
    sigar->adaptersHeld = status == SIGAR_OK;
    return status;
}

int sigar_net_interface_list_destroy(sigar_t* sigar, sigar_net_interface_list_t* list) {
    return destroyList(sigar, list, [sigar] { sigar->adaptersHeld = false; });
}

int sigar_net_interface_config_get(sigar_t* sigar, const char* name, sigar_net_interface_config_t* config) {
    if (sigar == nullptr || name == nullptr || config == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    AdapterList fresh;
    const IP_ADAPTER_ADDRESSES* adapter = nullptr;
    if (const int status = findAdapter(sigar, fresh, name, adapter)) {
        return status;
    }
    sigar_net_interface_config_t result{};
    copyText(result.name, name);
    result.flags = adapterFlags(adapter->IfType, adapter->OperStatus);
    fillAddresses(*adapter, result);
    *config = result;
    return SIGAR_OK;
}

int sigar_net_interface_stat_get(sigar_t* sigar, const char* name, sigar_net_interface_stat_t* stat) {
    if (sigar == nullptr || name == nullptr || stat == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    AdapterList fresh;
    const IP_ADAPTER_ADDRESSES* adapter = nullptr;
    if (const int status = findAdapter(sigar, fresh, name, adapter)) {
        return status;
    }
    MIB_IF_ROW2 row{};
    row.InterfaceLuid = adapter->Luid;
    if (const DWORD status = GetIfEntry2(&row)) {
        return static_cast<int>(status);
    }
    *stat = countersOf(row);
    return SIGAR_OK;
}

}  // extern "C"
