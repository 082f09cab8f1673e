#include "sysinfo/adapter_flags.h"

namespace hp::sysinfo {

sigar_uint64_t adapterFlags(unsigned ifType, unsigned operStatus) {
    sigar_uint64_t flags = ifType == kIfTypeSoftwareLoopback ? SIGAR_IFF_LOOPBACK : 0;
    if (operStatus == kOperStatusUp) {
        flags |= SIGAR_IFF_UP | SIGAR_IFF_RUNNING;
    } else if (operStatus == kOperStatusTesting || operStatus == kOperStatusDormant) {
        flags |= SIGAR_IFF_UP;
    }
    return flags;
}

}  // namespace hp::sysinfo
