// The Linux backend against links the test makes in a private network
// namespace (a forked child; needs root, skipped otherwise). IPv6 is switched
// off there first and no address is ever contacted, so no packet is sent.
#include "child_process.h"
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace hp::sysinfo::test;

// A 15-byte name, kept within the link-name limit so the backend's handling of the longest names
// is exercised.
constexpr const char* kLongName = "hp0123456789abc";  // 15 bytes: the longest a link name can be

// Same order as countersOf, so a position names the same counter in both vectors and in the
// failure messages.
const char* const kCounterNames[] = {"rx_packets", "tx_packets", "rx_errors", "tx_errors",
                                     "rx_dropped", "tx_dropped", "rx_bytes",   "tx_bytes"};

std::vector<sigar_uint64_t> countersOf(const sigar_net_interface_stat_t& s) {
    return {s.rx_packets, s.tx_packets, s.rx_errors, s.tx_errors, s.rx_dropped, s.tx_dropped, s.rx_bytes, s.tx_bytes};
}

// A missing file or a value that fails to parse leaves 0, since value keeps its start.
sigar_uint64_t sysfsCounter(const std::string& name, const std::string& counter) {
    std::ifstream file("/sys/class/net/" + name + "/statistics/" + counter);
    sigar_uint64_t value = 0;
    file >> value;
    return value;
}

// The published drop count is /proc/net/dev's, which counts the packets the
// card missed along with those dropped.
std::vector<sigar_uint64_t> sysfsCounters(const std::string& name) {
    // For rx_dropped the missed count is added, so 3 dropped and 2 missed compare as 5.
    std::vector<sigar_uint64_t> values;
    for (const char* counter : kCounterNames) {
        values.push_back(sysfsCounter(name, counter));
        if (std::string(counter) == "rx_dropped") {
            values.back() += sysfsCounter(name, "rx_missed_errors");
        }
    }
    return values;
}

// Returns empty when the list query fails; the names are copied into strings before the list is
// destroyed, and destroy is called only after a successful get.
std::vector<std::string> interfaceNames(sigar_t* sigar) {
    sigar_net_interface_list_t list;
    std::vector<std::string> names;
    if (sigar_net_interface_list_get(sigar, &list) == 0) {
        names.assign(list.data, list.data + list.number);
        sigar_net_interface_list_destroy(sigar, &list);
    }
    return names;
}

// True when the value was written; makeLinks ignores both results.
bool writeSysctl(const char* path, const char* value) { return static_cast<bool>(std::ofstream(path) << value); }

bool makeLinks() {
    // A fresh sysfs mounted inside the new network namespace, so /sys/class/net lists this
    // namespace's links, which sysfsCounters reads.
    if (!enterPrivateNamespaces(CLONE_NEWNET) || mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        return false;
    }
    // Switched off before any link exists, so none of the links added below gets an IPv6 address.
    writeSysctl("/proc/sys/net/ipv6/conf/all/disable_ipv6", "1");
    writeSysctl("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1");
    // Two veth pairs: hpv0 and hpv1 both up, so they get carrier; hpv2 up but its peer kLongName
    // left down, so hpv2 never gets carrier; only hpv0 gets an IPv4 address; lo stays down as the
    // namespace left it.
    return runQuietly("ip link add hpv0 type veth peer name hpv1") &&
           runQuietly(std::string("ip link add hpv2 type veth peer name ") + kLongName) &&
           runQuietly("ip addr add 192.0.2.1/24 dev hpv0") && runQuietly("ip link set hpv0 up") &&
           runQuietly("ip link set hpv1 up") && runQuietly("ip link set hpv2 up");
}

// Carrier is reported a moment after both ends are up.
void waitForCarrier(sigar_t* sigar, const char* name) {
    // Returns silently after 60 s; the RUNNING checks in the test then show what was not reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        sigar_net_interface_config_t config;
        if (sigar_net_interface_config_get(sigar, name, &config) == 0 && (config.flags & SIGAR_IFF_RUNNING) != 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Report lines: "link <name> <ifindex> <flags> <address> <netmask> <family>",
// "counters <name> <equal 0/1>", "missing <config status> <stat status>".
int reportLinks(std::string& report) {
    if (!makeLinks()) {
        return kNotPermitted;
    }
    sigar_t* sigar = nullptr;
    if (sigar_open(&sigar) != 0) {
        return 1;
    }
    // Only the first pair is waited for; hpv2 never gets carrier, so waiting for it would always
    // run to the deadline.
    waitForCarrier(sigar, "hpv0");
    waitForCarrier(sigar, "hpv1");
    std::ostringstream out;
    for (const std::string& name : interfaceNames(sigar)) {
        sigar_net_interface_config_t config;
        sigar_net_interface_stat_t stat;
        char address[SIGAR_INET6_ADDRSTRLEN], netmask[SIGAR_INET6_ADDRSTRLEN];
        // Exit code 2 when any listed link fails its config or stat query; the test prints the
        // report with it.
        if (sigar_net_interface_config_get(sigar, name.c_str(), &config) != 0 ||
            sigar_net_interface_stat_get(sigar, name.c_str(), &stat) != 0) {
            return 2;
        }
        sigar_net_address_to_string(sigar, &config.address, address);
        sigar_net_address_to_string(sigar, &config.netmask, netmask);
        // The ifindex goes along so the test can check that the list comes in ifindex order.
        out << "link\t" << name << '\t' << if_nametoindex(name.c_str()) << '\t' << config.flags << '\t' << address
            << '\t' << netmask << '\t' << config.address.family << '\n';
        // 1 when all eight counters equal the sysfs ones; nothing is sent in the namespace, so the
        // counters stay put between the two reads.
        out << "counters\t" << name << '\t' << (countersOf(stat) == sysfsCounters(name)) << '\n';
    }
    sigar_net_interface_config_t config;
    sigar_net_interface_stat_t stat;
    // A name no link has: both queries report their status for it.
    out << "missing\t" << sigar_net_interface_config_get(sigar, "nosuchlink0", &config) << '\t'
        << sigar_net_interface_stat_get(sigar, "nosuchlink0", &stat) << '\n';
    sigar_close(sigar);
    report = out.str();
    return 0;
}

// The flags and address one link must show; address and netmask are compared as the text the
// backend wrote.
struct LinkCase {
    const char* name;
    bool up, running, loopback;
    const char* address;  // nullptr: not checked
    const char* netmask;
};

TEST(LinuxNetInterfaces, FlagsAddressesAndCountersOfLinksInAPrivateNamespace) {
    const ChildOutcome outcome = runInChild(reportLinks);
    if (outcome.exitCode == kNotPermitted) {
        GTEST_SKIP() << "network namespaces or veth links not available";
    }
    ASSERT_EQ(outcome.exitCode, 0) << outcome.report;

    std::map<std::string, std::vector<std::string>> links;
    std::vector<unsigned long> indexes;
    std::map<std::string, std::string> countersEqual;
    std::vector<std::string> missing;
    for (const auto& fields : reportFields(outcome.report)) {
        if (fields.size() == 7 && fields[0] == "link") {
            links[fields[1]] = fields;
            indexes.push_back(std::stoul(fields[2]));
        } else if (fields.size() == 3 && fields[0] == "counters") {
            countersEqual[fields[1]] = fields[2];
        } else if (fields.size() == 3 && fields[0] == "missing") {
            missing = fields;
        }
    }
    // lo is down and has its address left unchecked; hpv1 runs without an address; kLongName is
    // down, so neither up nor running.
    const LinkCase cases[] = {
        {"lo", false, false, true, nullptr, nullptr},
        {"hpv0", true, true, false, "192.0.2.1", "255.255.255.0"},
        {"hpv1", true, true, false, "0.0.0.0", "0.0.0.0"},
        {"hpv2", true, false, false, "0.0.0.0", "0.0.0.0"},  // its peer is down: no carrier
        {kLongName, false, false, false, "0.0.0.0", "0.0.0.0"},
    };
    // Exactly these five links, no more.
    EXPECT_EQ(links.size(), std::size(cases)) << outcome.report;
    EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end())) << "links come in ifindex order";
    for (const LinkCase& c : cases) {
        ASSERT_EQ(links.count(c.name), 1u) << c.name;
        const auto& fields = links[c.name];
        const auto flags = std::stoull(fields[3]);
        EXPECT_EQ((flags & SIGAR_IFF_UP) != 0, c.up) << c.name;
        EXPECT_EQ((flags & SIGAR_IFF_RUNNING) != 0, c.running) << c.name;
        EXPECT_EQ((flags & SIGAR_IFF_LOOPBACK) != 0, c.loopback) << c.name;
        // Flags must fit in the low 16 bits: 0x11043 would fail, since 0x10000 lies above them.
        EXPECT_EQ(flags & ~0xffffull, 0u) << c.name << ": only the 16-bit flags";
        if (c.address != nullptr) {
            EXPECT_EQ(fields[4], c.address) << c.name;
            EXPECT_EQ(fields[5], c.netmask) << c.name;
            // A link without an address reports the unspecified family, one with an IPv4 address
            // the INET family.
            EXPECT_EQ(std::stoi(fields[6]), std::string(c.address) == "0.0.0.0" ? SIGAR_AF_UNSPEC : SIGAR_AF_INET);
        }
        EXPECT_EQ(countersEqual[c.name], "1") << c.name << ": counters equal sysfs statistics";
    }
    ASSERT_EQ(missing.size(), 3u);
    // A link that does not exist gives ENODEV from both queries.
    EXPECT_EQ(std::stoi(missing[1]), ENODEV);
    EXPECT_EQ(std::stoi(missing[2]), ENODEV);
}

// Bytes that are not valid UTF-8, used as a link name to show a name passes through the backend
// unchanged.
constexpr const char* kOddName = "hp\xff\xfe\x80";  // not UTF-8

bool listed(sigar_t* sigar, const std::string& name) {
    const std::vector<std::string> names = interfaceNames(sigar);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Report: "<step>\t<status>" per step, where a step queries a link that the
// child removed or added after the list query.
int reportHeldCounters(std::string& report) {
    // IPv6 is left on and no sysfs is mounted here: only statuses are reported, never counters.
    if (!enterPrivateNamespaces(CLONE_NEWNET) || !runQuietly("ip link add hpv0 type veth peer name hpv1")) {
        return kNotPermitted;
    }
    sigar_t* sigar = nullptr;
    if (sigar_open(&sigar) != 0) {
        return 1;
    }
    sigar_net_interface_list_t list;
    sigar_net_interface_config_t config;
    sigar_net_interface_stat_t stat;
    std::ostringstream out;
    // The list is held from here until it is destroyed below.
    out << "list\t" << sigar_net_interface_list_get(sigar, &list) << '\n';
    // Deleting hpv0 removes its peer hpv1 with it; the new pair hpv2 and kOddName exists only
    // after the list query.
    if (!runQuietly("ip link del hpv0") || !runQuietly(std::string("ip link add hpv2 type veth peer name ") + kOddName)) {
        return 2;
    }
    // Configuration is read afresh, so the removed link gives ENODEV.
    out << "removed-config\t" << sigar_net_interface_config_get(sigar, "hpv1", &config) << '\n';
    // While the list is held, counters come from the list query's read, so the removed link still
    // answers 0.
    out << "removed-stat\t" << sigar_net_interface_stat_get(sigar, "hpv1", &stat) << '\n';
    // hpv2 was not in the held read, so its counters are not found.
    out << "added-stat\t" << sigar_net_interface_stat_get(sigar, "hpv2", &stat) << '\n';
    sigar_net_interface_list_destroy(sigar, &list);
    // Once the list is destroyed counters are read afresh: the added link answers and the removed
    // one gives ENODEV.
    out << "added-stat-after-destroy\t" << sigar_net_interface_stat_get(sigar, "hpv2", &stat) << '\n';
    out << "removed-stat-after-destroy\t" << sigar_net_interface_stat_get(sigar, "hpv1", &stat) << '\n';
    // listed runs a new list query of its own and destroys it before returning.
    out << "odd-name-listed\t" << listed(sigar, kOddName) << '\n';
    out << "odd-name-config\t" << sigar_net_interface_config_get(sigar, kOddName, &config) << '\n';
    out << "odd-name-stat\t" << sigar_net_interface_stat_get(sigar, kOddName, &stat) << '\n';
    sigar_close(sigar);
    report = out.str();
    return 0;
}

// A list query reads every link's counters once; the counter queries until the
// list is destroyed answer from that read, so a rebuild reads them once.
// Configuration is always read afresh: a link gone since the list has none.
TEST(LinuxNetInterfaces, CounterQueriesAnswerFromTheListQueryUntilTheListIsDestroyed) {
    const ChildOutcome outcome = runInChild(reportHeldCounters);
    if (outcome.exitCode == kNotPermitted) {
        GTEST_SKIP() << "network namespaces or veth links not available";
    }
    ASSERT_EQ(outcome.exitCode, 0) << outcome.report;
    std::map<std::string, int> statuses;
    for (const auto& fields : reportFields(outcome.report)) {
        // Every report line must be a step and a status; any other shape fails with the whole
        // report shown.
        ASSERT_EQ(fields.size(), 2u) << outcome.report;
        statuses[fields[0]] = std::stoi(fields[1]);
    }
    const std::map<std::string, int> expected = {
        {"list", 0},
        {"removed-config", ENODEV},
        {"removed-stat", 0},
        {"added-stat", ENODEV},
        {"added-stat-after-destroy", 0},
        {"removed-stat-after-destroy", ENODEV},
        {"odd-name-listed", 1},
        {"odd-name-config", 0},
        {"odd-name-stat", 0},
    };
    EXPECT_EQ(statuses, expected);
}

// On the host's own links counters move, so each must lie between two sysfs reads.
TEST(LinuxNetInterfaces, HostCountersLieBetweenSysfsReadsTakenAroundThem) {
    sigar_t* sigar = nullptr;
    ASSERT_EQ(sigar_open(&sigar), 0);
    // The host's own links, whose counters may move during the test.
    const std::vector<std::string> names = interfaceNames(sigar);
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) {
        // Read before and after the backend's query, so a moving counter is bracketed by the two
        // reads.
        const auto before = sysfsCounters(name);
        sigar_net_interface_stat_t stat;
        ASSERT_EQ(sigar_net_interface_stat_get(sigar, name.c_str(), &stat), 0) << name;
        const auto after = sysfsCounters(name);
        const auto ours = countersOf(stat);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Each counter must lie between the two sysfs reads, as counters never decrease.
            EXPECT_LE(before[i], ours[i]) << name << ' ' << kCounterNames[i];
            EXPECT_LE(ours[i], after[i]) << name << ' ' << kCounterNames[i];
        }
    }
    sigar_close(sigar);
}

}  // namespace
