// The adapters GetAdaptersAddresses reports, in one buffer: an interface
// list query loads them once and the handle holds them for the config and
// counter queries of that list, so a rebuild over n adapters makes one
// system query instead of 2n.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_ADAPTER_LIST_H
#define HOSTPROBE_SYSINFO_WINDOWS_ADAPTER_LIST_H

// Winsock 2 before anything that includes windows.h, which would pull in the old one.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hp::sysinfo::windows_host {

class AdapterList {
public:
    // 0, ENOMEM or the query's status.
    int load();

    // The adapters in the system's order; none when the host has none.
    const IP_ADAPTER_ADDRESSES* first() const;
    const IP_ADAPTER_ADDRESSES* find(const char* name) const;

    static std::string nameOf(const IP_ADAPTER_ADDRESSES& adapter);

private:
    IP_ADAPTER_ADDRESSES* storage() { return reinterpret_cast<IP_ADAPTER_ADDRESSES*>(words_.data()); }
    bool reserve(ULONG bytes);

    std::vector<std::uint64_t> words_;  // aligned for the records the query writes
    bool empty_ = false;
};

}  // namespace hp::sysinfo::windows_host

#endif
