// Interface flags of a Windows network adapter.
#ifndef HOSTPROBE_SYSINFO_ADAPTER_FLAGS_H
#define HOSTPROBE_SYSINFO_ADAPTER_FLAGS_H

#include "sysinfo/sigar.h"

namespace hp::sysinfo {

// The adapter facts the flags come from, with their documented values (the
// Windows backend checks them against its headers).
enum AdapterFact : unsigned {
    kIfTypeSoftwareLoopback = 24,
    kOperStatusUp = 1,
    kOperStatusTesting = 3,
    kOperStatusDormant = 5,
};

// SIGAR_IFF_* of an adapter: LOOPBACK for the software loopback; UP | RUNNING
// when it carries traffic; UP alone while it is enabled but testing or
// dormant (waiting for an event, such as a dial-up link); nothing when it is
// down, absent or below a lower layer that is down.
sigar_uint64_t adapterFlags(unsigned ifType, unsigned operStatus);

}  // namespace hp::sysinfo

#endif
