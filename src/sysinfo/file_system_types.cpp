#include "sysinfo/file_system_types.h"

#include "sysinfo/sigar.h"

namespace hp::sysinfo {

const char* fileSystemTypeName(int type) {
    switch (type) {
        case SIGAR_FSTYPE_NONE: return "none";
        case SIGAR_FSTYPE_LOCAL_DISK: return "local";
        case SIGAR_FSTYPE_NETWORK: return "remote";
        case SIGAR_FSTYPE_RAM_DISK: return "ram";
        case SIGAR_FSTYPE_OPTICAL: return "cdrom";
        default: return "unknown";
    }
}

}  // namespace hp::sysinfo
