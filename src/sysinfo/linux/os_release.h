// Operating-system identity: a pure parser of os-release(5) text and the
// mapping of kernel and release facts onto sigar_sys_info_t.
#ifndef HOSTPROBE_SYSINFO_LINUX_OS_RELEASE_H
#define HOSTPROBE_SYSINFO_LINUX_OS_RELEASE_H

#include "sysinfo/sigar.h"

#include <map>
#include <string>
#include <string_view>

namespace hp::sysinfo::linux_host {

using OsRelease = std::map<std::string, std::string>;

// KEY=VALUE lines; values unquoted, in '...' or "...", with backslash escapes
// as in a shell assignment. Lines starting with '#' and malformed lines are skipped.
OsRelease parseOsRelease(std::string_view text);

struct KernelIdentity {
    std::string sysname;  // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    std::string machine;  // "x86_64"
};

// Fills every field; what os-release lacks stays empty.
sigar_sys_info_t makeSysInfo(const KernelIdentity& kernel, const OsRelease& release);

}  // namespace hp::sysinfo::linux_host

#endif
