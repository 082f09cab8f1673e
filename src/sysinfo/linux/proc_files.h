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

// /proc/PID/stat into `stat`, whose name keeps its storage from one process
// to the next; false, with `stat` partly overwritten, when the text is not a
// stat record. The name may hold blanks, parentheses and newlines, so the
// fields after it are found from the last ')'.
bool parseProcStat(std::string_view text, ProcStat& stat);

struct ProcStatm {
    std::uint64_t sizePages = 0;
    std::uint64_t residentPages = 0;
};

// /proc/PID/statm: its first two fields.
std::optional<ProcStatm> parseProcStatm(std::string_view text);

// /proc/PID/cmdline: arguments separated by NUL. Empty arguments are kept; a
// last piece without its NUL (a process that rewrote its argv) still counts.
std::vector<std::string> splitCommandLine(std::string_view text);

// The state letter as published: every letter Linux reports (fs/proc/array.c
// over the kernel versions in use) is mapped to the class a Linux user reads
// it as, so only a letter unknown to this layer passes through unchanged:
//   R running              -> 'R'     W waking (3.x), paging (2.4) -> 'R'
//   S interruptible sleep  -> 'S'     D uninterruptible (disk) sleep -> 'S'
//   K wakekill sleep (3.x) -> 'S'
//   T stopped by a signal  -> 'T'     t stopped by a tracer          -> 'T'
//   Z zombie               -> 'Z'     X, x dead, being reaped        -> 'Z'
//   I idle kernel thread   -> 'I'     P parked kernel thread         -> 'I'
char reportedState(char kernelState);

}  // namespace hp::sysinfo::linux_host

#endif
