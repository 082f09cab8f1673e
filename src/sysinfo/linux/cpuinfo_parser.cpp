#include "sysinfo/linux/cpuinfo_parser.h"

#include "sysinfo/linux/text_lines.h"

#include <cstdint>

namespace hp::sysinfo::linux_host {
namespace {

constexpr int kUnknownClock = -1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "2096.064" -> 2096, "2399.999" -> 2400; locale-independent on purpose (the
// agent runs under the user's locale, whose decimal point may differ).
int roundedMhz(std::string_view text) {
    std::size_t pos = 0;
    std::int64_t whole = 0;
    while (pos < text.size() && isDigit(text[pos]) && whole < 100000000) {
        whole = whole * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == 0) {
        return 0;
    }
    const bool roundUp = pos + 1 < text.size() && text[pos] == '.' && text[pos + 1] >= '5' &&
                         isDigit(text[pos + 1]);
    return static_cast<int>(whole + (roundUp ? 1 : 0));
}

void applyField(std::string_view key, std::string_view value, std::vector<CpuInfoEntry>& entries) {
    if (key == "processor") {
        entries.push_back(CpuInfoEntry{std::string(value), {}, {}, 0});
        return;
    }
    if (entries.empty()) {
        return;
    }
    CpuInfoEntry& entry = entries.back();
    if (key == "vendor_id") {
        entry.vendor = std::string(value);
    } else if (key == "model name") {
        entry.model = std::string(value);
    } else if (key == "cpu MHz") {
        entry.mhz = roundedMhz(value);
    }
}

}  // namespace

std::vector<CpuInfoEntry> parseCpuInfo(std::string_view text) {
    std::vector<CpuInfoEntry> entries;
    std::string_view line;
    while (nextLine(text, line)) {
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            applyField(trimBlanks(line.substr(0, colon)), trimBlanks(line.substr(colon + 1)), entries);
        }
    }
    return entries;
}

int mhzFromKiloHertz(std::string_view kiloHertzText) {
    const std::string_view digits = trimBlanks(kiloHertzText.substr(0, kiloHertzText.find('\n')));
    if (digits.empty() || digits.size() > 12) {
        return kUnknownClock;
    }
    std::int64_t kiloHertz = 0;
    for (char c : digits) {
        if (!isDigit(c)) {
            return kUnknownClock;
        }
        kiloHertz = kiloHertz * 10 + (c - '0');
    }
    return static_cast<int>(kiloHertz / 1000);
}

}  // namespace hp::sysinfo::linux_host
