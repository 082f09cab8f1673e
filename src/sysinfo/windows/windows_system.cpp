// Host name and operating-system identity on Windows.
#include "sysinfo/fixed_text.h"
#include "sysinfo/windows/windows_handle.h"
#include "sysinfo/windows_sys_info.h"

#include <cerrno>

using namespace hp::sysinfo;
using namespace hp::sysinfo::windows_host;

extern "C" {

// The identity computed from ntdll's version query through the handle's table.
int sigar_sys_info_get(sigar_t* sigar, sigar_sys_info_t* info) { return windowsSysInfoGet(sigar, info); }

// The DNS host name only: no resolver call, which could block without a network.
int sigar_net_info_get(sigar_t* sigar, sigar_net_info_t* info) {
    if (sigar == nullptr || info == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    char hostName[SIGAR_NAME_LEN] = {};
    DWORD length = sizeof hostName;
    if (!GetComputerNameExA(ComputerNameDnsHostname, hostName, &length)) {
        return lastErrorStatus();
    }
    *info = sigar_net_info_t{};
    copyText(info->host_name, hostName);
    return SIGAR_OK;
}

}  // extern "C"
