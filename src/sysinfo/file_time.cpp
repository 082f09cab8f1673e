#include "sysinfo/file_time.h"

namespace hp::sysinfo {
namespace {

constexpr std::uint64_t kHundredNsPerMs = 10000;
// 369 years, 89 of them leap years, from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kEpochDifferenceHundredNs = 116444736000000000ull;

}  // namespace

std::uint64_t joinHalves(std::uint32_t high, std::uint32_t low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::uint64_t hundredNsToMs(std::uint64_t hundredNs) { return hundredNs / kHundredNsPerMs; }

std::uint64_t fileTimeToEpochMs(std::uint64_t fileTime) {
    if (fileTime < kEpochDifferenceHundredNs) {
        return 0;
    }
    return hundredNsToMs(fileTime - kEpochDifferenceHundredNs);
}

}  // namespace hp::sysinfo
