// Pure parser of /proc/cpuinfo.
#ifndef HOSTPROBE_SYSINFO_LINUX_CPUINFO_PARSER_H
#define HOSTPROBE_SYSINFO_LINUX_CPUINFO_PARSER_H

#include <string>
#include <string_view>
#include <vector>

namespace hp::sysinfo::linux_host {

struct CpuInfoEntry {
    std::string processor;  // the "processor" number as written
    std::string vendor;     // "vendor_id"
    std::string model;      // "model name"
    int mhz = 0;            // "cpu MHz", rounded; the current clock
};

// One entry per "processor" block. Architectures without vendor, model or
// clock lines (arm64) give empty texts and 0.
std::vector<CpuInfoEntry> parseCpuInfo(std::string_view text);

// The clock in MHz from a cpufreq file in kHz (base_frequency), or -1 when
// the text is no number.
int mhzFromKiloHertz(std::string_view kiloHertzText);

}  // namespace hp::sysinfo::linux_host

#endif
