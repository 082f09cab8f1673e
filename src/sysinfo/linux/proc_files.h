// Pure parsers of the per-process files under /proc/PID.
#ifndef HOSTPROBE_SYSINFO_LINUX_PROC_FILES_H
#define HOSTPROBE_SYSINFO_LINUX_PROC_FILES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hp::sysinfo::linux_host {

struct ProcStat {
    std::string name;  // raw bytes between the first '(' and the last ')'
    char state = '\0';
    std::uint64_t userTicks = 0;    // field 14
    std::uint64_t systemTicks = 0;  // field 15
    std::uint64_t startTicks = 0;   // field 22, ticks since boot
};

// /proc/PID/stat. The name may hold blanks, parentheses and newlines, so the
// fields after it are found from the last ')'.
std::optional<ProcStat> parseProcStat(std::string_view text);

struct ProcStatm {
    std::uint64_t sizePages = 0;
    std::uint64_t residentPages = 0;
};

// /proc/PID/statm: its first two fields.
std::optional<ProcStatm> parseProcStatm(std::string_view text);

// /proc/PID/cmdline: arguments separated by NUL. Empty arguments are kept; a
// last piece without its NUL (a process that rewrote its argv) still counts.
std::vector<std::string> splitCommandLine(std::string_view text);

// The state letter as published: the old lower-case tracing stop counts as stopped.
char reportedState(char kernelState);

}  // namespace hp::sysinfo::linux_host

#endif
