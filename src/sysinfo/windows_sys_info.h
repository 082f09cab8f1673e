// Operating-system identification from the Windows version query: the
// product names of a version and the system-information record built from
// them, as the system group publishes it on Windows.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_SYS_INFO_H
#define HOSTPROBE_SYSINFO_WINDOWS_SYS_INFO_H

#include "sysinfo/sigar.h"
#include "sysinfo/windows_names.h"

#include <functional>

namespace hp::sysinfo {

struct WindowsProduct {
    const char* name = "";       // "Windows 10"; "" for a version outside the table
    const char* shortName = "";  // "10"
    const char* codeName = nullptr;  // only some releases have one
};

// isServerR2 (GetSystemMetrics(SM_SERVERR2) != 0) is asked only for a 5.2
// server whose suite mask is not exactly the home-server mask.
WindowsProduct windowsProductOf(const OSVERSIONINFOEXW& version, const std::function<bool()>& isServerR2);

// Fills an empty record from RtlGetVersion found through the handle's library
// table: 0, or SIGAR_ENOTIMPL with the record untouched when RtlGetVersion is
// missing or fails (EINVAL for a null argument). Takes the handle's lock
// itself, so the caller must not hold it.
int fillWindowsSysInfo(sigar_t* handle, sigar_sys_info_t* record);

// sigar_sys_info_get as Windows answers it: the record emptied, then filled
// when the identification succeeds; 0 whatever the identification returned.
int windowsSysInfoGet(sigar_t* handle, sigar_sys_info_t* record);

}  // namespace hp::sysinfo

#endif
