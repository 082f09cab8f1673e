// The Linux backend against mounts the test makes in a private mount namespace
// (a forked child; needs root, skipped otherwise).
#include "child_process.h"
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hp::sysinfo::test;

namespace fs = std::filesystem;

// Builds the mounts below `base`; false when the system refuses any of them.
bool makeMounts(const std::string& base) {
    // Mounts are made only inside the private namespaces; a refusal returns false, which the
    // caller turns into kNotPermitted and the test into a skip.
    if (!enterPrivateNamespaces()) {
        return false;
    }
    // The mount points come first; "/with blank" holds a space so the escaped form in the mount
    // table must be decoded.
    for (const char* dir : {"/disk", "/bind", "/ram", "/with blank"}) {
        fs::create_directory(base + dir);
    }
    // A one-byte regular file, needed as the target of the file bind mount below.
    std::ofstream(base + "/filebind").put('x');
    // The steps run in order and && stops at the first failure: format the image, loop-mount it,
    // write a file onto the new disk, bind the disk's directory, bind that file, then mount two 1
    // MiB tmpfs.
    return runQuietly("mkfs.ext4 -q -F " + base + "/image.ext4 8M") &&
           runQuietly("mount -o loop " + base + "/image.ext4 " + base + "/disk") &&
           (std::ofstream(base + "/disk/file") << "x").good() &&
           mount((base + "/disk").c_str(), (base + "/bind").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount((base + "/disk/file").c_str(), (base + "/filebind").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount("tmpfs", (base + "/ram").c_str(), "tmpfs", 0, "size=1m") == 0 &&
           mount("tmpfs", (base + "/with blank").c_str(), "tmpfs", 0, "size=1m") == 0;
}

// Lines of the report: "fs <type> <dir>", then "ping <dir> <status>" and
// "usage <total> <used> <free> <statvfs total> <statvfs free>" for the disk.
int reportFileSystems(const std::string& base, std::string& report) {
    // Runs in the forked child; kNotPermitted tells the parent to skip rather than fail.
    if (!makeMounts(base)) {
        return kNotPermitted;
    }
    sigar_t* sigar = nullptr;
    sigar_file_system_list_t list;
    // Exit code 1 marks a failure of the backend, kept apart from kNotPermitted.
    if (sigar_open(&sigar) != 0 || sigar_file_system_list_get(sigar, &list) != 0) {
        return 1;
    }
    std::ostringstream out;
    for (unsigned long i = 0; i < list.number; ++i) {
        const std::string dir = list.data[i].dir_name;
        // Only entries under base are reported, with base cut off, so the host's own mounts never
        // reach the result: "<base>/ram" is reported as "/ram".
        if (dir.rfind(base, 0) == 0) {
            out << "fs\t" << list.data[i].type << '\t' << dir.substr(base.size()) << '\n';
            out << "ping\t" << dir.substr(base.size()) << '\t' << sigar_file_system_ping(sigar, &list.data[i]) << '\n';
        }
    }
    sigar_file_system_usage_t usage;
    struct statvfs sizes {};
    const std::string disk = base + "/disk";
    // statvfs of the same directory gives the figures usage must match, in KiB from block count
    // times fragment size: 2048 blocks of 4096 bytes give 8192.
    if (sigar_file_system_usage_get(sigar, disk.c_str(), &usage) == 0 && statvfs(disk.c_str(), &sizes) == 0) {
        out << "usage\t" << usage.total << '\t' << usage.used << '\t' << usage.free << '\t'
            << sizes.f_blocks * sizes.f_frsize / 1024 << '\t' << sizes.f_bfree * sizes.f_frsize / 1024 << '\n';
    }
    sigar_file_system_list_destroy(sigar, &list);
    sigar_close(sigar);
    report = out.str();
    return 0;
}

TEST(LinuxFileSystems, ClassifiesAndDedupesMountsMadeInAPrivateNamespace) {
    char pattern[] = "/tmp/hp_sysinfo_fs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    // The child fills report; base is removed in the parent afterwards, before any ASSERT can
    // return, so the temporary directory never stays behind.
    const ChildOutcome outcome = runInChild([&](std::string& report) { return reportFileSystems(base, report); });
    fs::remove_all(base);
    if (outcome.exitCode == kNotPermitted) {
        GTEST_SKIP() << "mount namespaces, loop devices or mkfs.ext4 not available";
    }
    ASSERT_EQ(outcome.exitCode, 0);

    std::vector<std::pair<std::string, int>> listed;
    std::map<std::string, int> pings;
    std::vector<std::string> usage;
    // Lines are told apart by their first field and their field count; any other line is ignored.
    for (const auto& fields : reportFields(outcome.report)) {
        if (fields.size() == 3 && fields[0] == "fs") {
            // listed keeps the backend's order and expected follows the order the mounts were
            // made, so the comparison checks order as well as types.
            listed.emplace_back(fields[2], std::stoi(fields[1]));
        } else if (fields.size() == 3 && fields[0] == "ping") {
            pings[fields[1]] = std::stoi(fields[2]);
        } else if (fields.size() == 6 && fields[0] == "usage") {
            usage = fields;
        }
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"/disk", SIGAR_FSTYPE_LOCAL_DISK},  // loop-mounted ext4
        {"/bind", SIGAR_FSTYPE_NONE},        // the same file system again
        {"/filebind", SIGAR_FSTYPE_NONE},    // a file, not a directory
        {"/ram", SIGAR_FSTYPE_RAM_DISK},
        {"/with blank", SIGAR_FSTYPE_RAM_DISK},  // "\040" in the mount table
    };
    EXPECT_EQ(listed, expected);
    // The loop-mounted disk answers its ping; the bind of the same file system, typed NONE, is not
    // examined and gives ENOTSUP.
    EXPECT_EQ(pings["/disk"], 0);
    EXPECT_EQ(pings["/bind"], ENOTSUP) << "only local disks are examined";
    ASSERT_EQ(usage.size(), 6u);
    // The fields are compared as text, so the numbers must be identical.
    EXPECT_EQ(usage[1], usage[4]) << "total KiB from f_blocks x f_frsize";
    EXPECT_EQ(usage[3], usage[5]) << "free KiB from f_bfree x f_frsize";
    // used must be derived as total minus free: 8192 total and 7000 free give 1192.
    EXPECT_EQ(std::stoull(usage[2]), std::stoull(usage[1]) - std::stoull(usage[3]));
}

// Lists a loop-mounted disk, then unmounts it and removes its mount point
// before pinging and measuring the listed entry, as when a disk goes during a
// rebuild. Reports "<type> <ping status> <usage status>".
int reportVanishedDisk(const std::string& base, std::string& report) {
    // The disk is mounted in the private namespace only, so unmounting it below leaves the host
    // untouched.
    const std::string disk = base + "/gone";
    if (!enterPrivateNamespaces() || !fs::create_directory(disk) ||
        !runQuietly("mkfs.ext4 -q -F " + base + "/image.ext4 8M") ||
        !runQuietly("mount -o loop " + base + "/image.ext4 " + disk)) {
        return kNotPermitted;
    }
    sigar_t* sigar = nullptr;
    sigar_file_system_list_t list;
    if (sigar_open(&sigar) != 0 || sigar_file_system_list_get(sigar, &list) != 0) {
        return 1;
    }
    std::ostringstream out;
    for (unsigned long i = 0; i < list.number; ++i) {
        // Only the listed entry of this disk is queried; every other entry is skipped.
        if (disk != list.data[i].dir_name) {
            continue;
        }
        // The disk is unmounted and its directory removed between the list query and the queries,
        // so the listed entry now names a path that does not exist.
        if (umount(disk.c_str()) != 0 || !fs::remove(disk)) {
            return 1;
        }
        sigar_file_system_usage_t usage;
        // The type is as listed, while ping and usage report their statuses for the missing path.
        out << list.data[i].type << '\t' << sigar_file_system_ping(sigar, &list.data[i]) << '\t'
            << sigar_file_system_usage_get(sigar, list.data[i].dir_name, &usage) << '\n';
    }
    sigar_file_system_list_destroy(sigar, &list);
    sigar_close(sigar);
    report = out.str();
    return 0;
}

TEST(LinuxFileSystems, DiskThatVanishesAfterTheListFailsItsPingAndUsageQuery) {
    char pattern[] = "/tmp/hp_sysinfo_fs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    const ChildOutcome outcome = runInChild([&](std::string& report) { return reportVanishedDisk(base, report); });
    fs::remove_all(base);
    if (outcome.exitCode == kNotPermitted) {
        GTEST_SKIP() << "mount namespaces, loop devices or mkfs.ext4 not available";
    }
    ASSERT_EQ(outcome.exitCode, 0);
    // One line: still typed a local disk from the list, with ENOENT from both queries.
    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(SIGAR_FSTYPE_LOCAL_DISK), std::to_string(ENOENT), std::to_string(ENOENT)}};
    EXPECT_EQ(reportFields(outcome.report), expected);
}

}  // namespace
