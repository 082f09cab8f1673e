// Pure parser of /proc/net/dev, whose counters are 64-bit.
#ifndef HOSTPROBE_SYSINFO_LINUX_NET_DEV_PARSER_H
#define HOSTPROBE_SYSINFO_LINUX_NET_DEV_PARSER_H

#include "sysinfo/sigar.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hp::sysinfo::linux_host {

// The counters of interface `name`, or nothing when no line names it. A long
// name sits against its ':' without a blank, so a line splits at its first ':'.
std::optional<sigar_net_interface_stat_t> findInterfaceCounters(std::string_view procNetDev,
                                                                std::string_view name);

using InterfaceCounters = std::unordered_map<std::string, sigar_net_interface_stat_t>;

// The counters of every interface in one pass, replacing what `counters` held.
// A line whose counters do not parse names no interface.
void readAllInterfaceCounters(std::string_view procNetDev, InterfaceCounters& counters);

}  // namespace hp::sysinfo::linux_host

#endif
