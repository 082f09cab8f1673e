// Operating-system identity and host name on Linux.
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/linux/os_release.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace hp::sysinfo::linux_host;

extern "C" {

int sigar_sys_info_get(sigar_t* sigar, sigar_sys_info_t* info) {
    if (sigar == nullptr || info == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    utsname kernel{};
    // After uname, /etc/os-release is tried before /usr/lib/os-release, reading into the handle's
    // scratch buffer. When neither reads, the vendor fields stay empty.
    if (uname(&kernel) != 0) {
        return errno;
    }
    *info = makeSysInfo(KernelIdentity{kernel.sysname, kernel.release, kernel.machine},
                        readOsRelease({"/etc/os-release", "/usr/lib/os-release"}, sigar->scratch));
    return SIGAR_OK;
}

// The host name only: no resolver call, which could block without a network.
int sigar_net_info_get(sigar_t* sigar, sigar_net_info_t* info) {
    if (sigar == nullptr || info == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    char hostName[SIGAR_NAME_LEN] = {};
    // One byte is held back and set to NUL below, since gethostname need not terminate a name that
    // fills the buffer.
    if (gethostname(hostName, sizeof hostName - 1) != 0) {
        return errno;
    }
    hostName[sizeof hostName - 1] = '\0';
    *info = sigar_net_info_t{};
    // The whole buffer is copied, terminator and zero padding included.
    std::memcpy(info->host_name, hostName, sizeof hostName);
    return SIGAR_OK;
}

}  // extern "C"
