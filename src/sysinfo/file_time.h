// Windows times: 100-nanosecond counts, either durations (CPU times) or
// FILETIME instants counted from 1601-01-01 UTC.
#ifndef HOSTPROBE_SYSINFO_FILE_TIME_H
#define HOSTPROBE_SYSINFO_FILE_TIME_H

#include <cstdint>

namespace hp::sysinfo {

// The 64-bit count of a FILETIME's two halves.
std::uint64_t joinHalves(std::uint32_t high, std::uint32_t low);

// Whole milliseconds of a 100-ns duration, truncated.
std::uint64_t hundredNsToMs(std::uint64_t hundredNs);

// Milliseconds since 1970-01-01 UTC of a FILETIME instant; 0 for an instant
// before 1970 (no such process start exists, but the field is unsigned).
std::uint64_t fileTimeToEpochMs(std::uint64_t fileTime);

}  // namespace hp::sysinfo

#endif
