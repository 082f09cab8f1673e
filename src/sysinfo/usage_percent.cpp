#include "sysinfo/usage_percent.h"

namespace hp::sysinfo {

double percentOf(std::uint64_t part, std::uint64_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

double fileSystemUsePercent(std::uint64_t used, std::uint64_t available) {
    return percentOf(used, used + available);
}

}  // namespace hp::sysinfo
