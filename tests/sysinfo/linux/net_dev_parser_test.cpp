#include "sysinfo/linux/net_dev_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hp::sysinfo::linux_host::findInterfaceCounters;
using hp::sysinfo::linux_host::InterfaceCounters;
using hp::sysinfo::linux_host::readAllInterfaceCounters;

constexpr const char* kProcNetDev =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
    "    lo:  123456     789    0    0    0     0          0         0   123456     789    0    0    0     0       0          0\n"
    "  eth0: 18446744073709551615 5000000000 3 4 0 0 0 7 999 6000000000 11 12 0 0 0 0\n"
    "hp0123456789abc:1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
    "  eth1: 1 2 3\n";

std::vector<sigar_uint64_t> countersOf(const sigar_net_interface_stat_t& s) {
    return {s.rx_packets, s.tx_packets, s.rx_errors, s.tx_errors, s.rx_dropped, s.tx_dropped, s.rx_bytes, s.tx_bytes};
}

struct CounterCase {
    const char* name;
    bool found;
    sigar_net_interface_stat_t expected;
};

TEST(FindInterfaceCounters, ReadsColumnsByNameIncludingLongNamesAgainstTheColon) {
    const CounterCase cases[] = {
        {"lo", true, {789, 789, 0, 0, 0, 0, 123456, 123456}},
        {"eth0", true, {5000000000ull, 6000000000ull, 3, 11, 4, 12, 18446744073709551615ull, 999}},
        {"hp0123456789abc", true, {2, 10, 3, 11, 4, 12, 1, 9}},
        {"eth1", false, {}},
        {"eth", false, {}},
        {"face", false, {}},
        {"", false, {}},
    };
    InterfaceCounters all{{"stale0", {}}};
    readAllInterfaceCounters(kProcNetDev, all);
    EXPECT_EQ(all.size(), 3u) << "lo, eth0 and the long name; not the heading, the short line or what was there";
    for (const CounterCase& c : cases) {
        EXPECT_EQ(all.count(c.name), c.found ? 1u : 0u) << c.name;
        if (c.found) {
            EXPECT_EQ(countersOf(all.at(c.name)), countersOf(c.expected)) << c.name;
        }
        const auto stat = findInterfaceCounters(kProcNetDev, c.name);
        ASSERT_EQ(stat.has_value(), c.found) << c.name;
        if (!c.found) {
            continue;
        }
        EXPECT_EQ(stat->rx_packets, c.expected.rx_packets) << c.name;
        EXPECT_EQ(stat->tx_packets, c.expected.tx_packets) << c.name;
        EXPECT_EQ(stat->rx_errors, c.expected.rx_errors) << c.name;
        EXPECT_EQ(stat->tx_errors, c.expected.tx_errors) << c.name;
        EXPECT_EQ(stat->rx_dropped, c.expected.rx_dropped) << c.name;
        EXPECT_EQ(stat->tx_dropped, c.expected.tx_dropped) << c.name;
        EXPECT_EQ(stat->rx_bytes, c.expected.rx_bytes) << c.name;
        EXPECT_EQ(stat->tx_bytes, c.expected.tx_bytes) << c.name;
    }
}

}  // namespace
