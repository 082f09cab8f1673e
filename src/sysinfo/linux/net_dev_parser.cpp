/*
 * Parses the text of /proc/net/dev into per-interface counter records. nextInterfaceLine walks the
 * lines and splits each at its first ':' into a trimmed name and the counter text. parseCounters
 * reads sixteen blank-separated decimal columns, and toRecord keeps the eight the API reports. The
 * look-up of one name stops at the first line naming it, while the full read fills a map from
 * every line that parses.
 */
#include "sysinfo/linux/net_dev_parser.h"

#include "sysinfo/linux/text_lines.h"

#include <array>
#include <cstdint>

namespace hp::sysinfo::linux_host {
namespace {

// Receive: bytes packets errs drop fifo frame compressed multicast;
// transmit: bytes packets errs drop fifo colls carrier compressed.
constexpr std::size_t kCounterColumns = 16;
// Indices into the sixteen columns: receive fields start at column 0, transmit fields at column 8.
constexpr std::size_t kRxBytes = 0, kRxPackets = 1, kRxErrors = 2, kRxDropped = 3;
constexpr std::size_t kTxBytes = 8, kTxPackets = 9, kTxErrors = 10, kTxDropped = 11;

std::optional<std::array<std::uint64_t, kCounterColumns>> parseCounters(std::string_view text) {
    std::array<std::uint64_t, kCounterColumns> counters{};
    std::size_t pos = 0;
    for (std::uint64_t& counter : counters) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
        // Each column must begin with a digit, so a missing column, a sign or a letter fails the
        // whole line.
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
            return std::nullopt;
        }
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Digits accumulate left to right: "42" gives 4, then 42. Text after the sixteenth
            // column is never examined.
            counter = counter * 10 + static_cast<std::uint64_t>(text[pos] - '0');
            ++pos;
        }
    }
    return counters;
}

sigar_net_interface_stat_t toRecord(const std::array<std::uint64_t, kCounterColumns>& c) {
    sigar_net_interface_stat_t stat{};
    stat.rx_bytes = c[kRxBytes];
    stat.rx_packets = c[kRxPackets];
    stat.rx_errors = c[kRxErrors];
    stat.rx_dropped = c[kRxDropped];
    stat.tx_bytes = c[kTxBytes];
    stat.tx_packets = c[kTxPackets];
    stat.tx_errors = c[kTxErrors];
    stat.tx_dropped = c[kTxDropped];
    return stat;
}

// The next line that names an interface: the name before its first ':' and
// the counter text after it. The two heading lines hold no ':'.
bool nextInterfaceLine(std::string_view& rest, std::string_view& name, std::string_view& counterText) {
    std::string_view line;
    while (nextLine(rest, line)) {
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            name = trimBlanks(line.substr(0, colon));
            counterText = line.substr(colon + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<sigar_net_interface_stat_t> findInterfaceCounters(std::string_view procNetDev,
                                                                std::string_view name) {
    std::string_view lineName, counterText;
    while (nextInterfaceLine(procNetDev, lineName, counterText)) {
        // Lines for other interfaces are skipped unparsed, so a malformed line elsewhere cannot
        // fail this look-up.
        if (lineName != name) {
            continue;
        }
        const auto counters = parseCounters(counterText);
        if (!counters) {
            // A matching line with bad counters ends the search, and a later line of the same name
            // is not tried.
            return std::nullopt;
        }
        return toRecord(*counters);
    }
    return std::nullopt;
}

void readAllInterfaceCounters(std::string_view procNetDev, InterfaceCounters& counters) {
    counters.clear();
    std::string_view name, counterText;
    while (nextInterfaceLine(procNetDev, name, counterText)) {
        if (const auto parsed = parseCounters(counterText)) {
            // A name that appears on several lines keeps the counters of its last line.
            counters[std::string(name)] = toRecord(*parsed);
        }
    }
}

}  // namespace hp::sysinfo::linux_host
