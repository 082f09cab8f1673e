// Operating-system identity: a parser of os-release(5) text, its bounded
// reading, and the mapping of kernel and release facts onto sigar_sys_info_t.
#ifndef HOSTPROBE_SYSINFO_LINUX_OS_RELEASE_H
#define HOSTPROBE_SYSINFO_LINUX_OS_RELEASE_H

#include "sysinfo/sigar.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace hp::sysinfo::linux_host {

using OsRelease = std::map<std::string, std::string>;

// KEY=VALUE lines; values unquoted, in '...' or "...", with backslash escapes
// as in a shell assignment. Lines starting with '#' and malformed lines are skipped.
OsRelease parseOsRelease(std::string_view text);

// os-release files hold a few hundred bytes; a larger one is not read.
constexpr std::size_t kMaxOsReleaseBytes = 64 * 1024;

// The first of `paths` that reads as a regular file of at most
// kMaxOsReleaseBytes, parsed; empty when none does. A FIFO, a device or a
// folder is passed over without waiting. `buffer` is scratch space.
OsRelease readOsRelease(std::initializer_list<const char*> paths, std::string& buffer);

struct KernelIdentity {
    std::string sysname;  // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    std::string machine;  // "x86_64"
};

// Fills every field; what os-release lacks stays empty. A release value too
// long for its field is cut before the character the cut would split.
sigar_sys_info_t makeSysInfo(const KernelIdentity& kernel, const OsRelease& release);

}  // namespace hp::sysinfo::linux_host

#endif
