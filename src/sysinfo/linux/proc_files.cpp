#include "sysinfo/linux/proc_files.h"

namespace hp::sysinfo::linux_host {
namespace {

constexpr int kFirstFieldAfterState = 4;
constexpr int kUserTicksField = 14;
constexpr int kSystemTicksField = 15;
constexpr int kStartTicksField = 22;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one unsigned decimal number at `pos`, skipping blanks before it.
std::optional<std::uint64_t> takeNumber(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    if (pos >= text.size() || !isDigit(text[pos])) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        ++pos;
    }
    return value;
}

// Moves `pos` past one blank-separated field, whatever its content (some are signed).
bool skipField(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\n') {
        ++pos;
    }
    return pos > start;
}

bool readTicks(std::string_view text, std::size_t pos, ProcStat& stat) {
    for (int field = kFirstFieldAfterState; field <= kStartTicksField; ++field) {
        if (field == kUserTicksField || field == kSystemTicksField || field == kStartTicksField) {
            const auto value = takeNumber(text, pos);
            if (!value) {
                return false;
            }
            std::uint64_t& target = field == kUserTicksField     ? stat.userTicks
                                    : field == kSystemTicksField ? stat.systemTicks
                                                                 : stat.startTicks;
            target = *value;
        } else if (!skipField(text, pos)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseProcStat(std::string_view text, ProcStat& stat) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 2 >= text.size() || text[close + 1] != ' ') {
        return false;
    }
    stat.name.assign(text.data() + open + 1, close - open - 1);
    stat.state = text[close + 2];
    return readTicks(text, close + 3, stat);
}

std::optional<ProcStatm> parseProcStatm(std::string_view text) {
    std::size_t pos = 0;
    const auto size = takeNumber(text, pos);
    const auto resident = takeNumber(text, pos);
    if (!size || !resident) {
        return std::nullopt;
    }
    return ProcStatm{*size, *resident};
}

std::vector<std::string> splitCommandLine(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

char reportedState(char kernelState) {
    switch (kernelState) {
        case 'W':
            return 'R';
        case 'D':
        case 'K':
            return 'S';
        case 't':
            return 'T';
        case 'X':
        case 'x':
            return 'Z';
        case 'P':
            return 'I';
        default:
            return kernelState;
    }
}

}  // namespace hp::sysinfo::linux_host
