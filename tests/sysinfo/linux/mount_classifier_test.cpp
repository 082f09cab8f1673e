#include "sysinfo/linux/mount_classifier.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using hp::sysinfo::linux_host::classifyMounts;
using hp::sysinfo::linux_host::fileSystemTypeOf;
using hp::sysinfo::linux_host::MountEntry;
using hp::sysinfo::linux_host::MountPointFacts;

struct TypeCase {
    const char* mountType;
    const char* dir;
    int type;
};

TEST(FileSystemTypeOf, ByMountTypeWithOverlayOnlyAtRoot) {
    const TypeCase cases[] = {
        {"ext4", "/", SIGAR_FSTYPE_LOCAL_DISK},     {"xfs", "/home", SIGAR_FSTYPE_LOCAL_DISK},
        {"btrfs", "/", SIGAR_FSTYPE_LOCAL_DISK},    {"vfat", "/boot/efi", SIGAR_FSTYPE_LOCAL_DISK},
        {"fuseblk", "/mnt", SIGAR_FSTYPE_LOCAL_DISK}, {"ufs", "/mnt", SIGAR_FSTYPE_LOCAL_DISK},
        {"overlay", "/", SIGAR_FSTYPE_LOCAL_DISK},
        {"overlay", "/var/lib/docker/overlay2/x/merged", SIGAR_FSTYPE_NONE},
        {"tmpfs", "/run", SIGAR_FSTYPE_RAM_DISK},   {"ramfs", "/r", SIGAR_FSTYPE_RAM_DISK},
        {"nfs4", "/net", SIGAR_FSTYPE_NETWORK},     {"cifs", "/share", SIGAR_FSTYPE_NETWORK},
        {"9p", "/mnt/host", SIGAR_FSTYPE_NETWORK},  {"fuse.sshfs", "/s", SIGAR_FSTYPE_NETWORK},
        {"iso9660", "/cdrom", SIGAR_FSTYPE_OPTICAL}, {"udf", "/dvd", SIGAR_FSTYPE_OPTICAL},
        {"proc", "/proc", SIGAR_FSTYPE_NONE},       {"cgroup2", "/sys/fs/cgroup", SIGAR_FSTYPE_NONE},
        {"squashfs", "/snap/core/1", SIGAR_FSTYPE_NONE}, {"fuse.portal", "/run/user/1000/doc", SIGAR_FSTYPE_NONE},
        {"rootfs", "/", SIGAR_FSTYPE_NONE},          {"ext", "/", SIGAR_FSTYPE_NONE},
        {"", "/", SIGAR_FSTYPE_NONE},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(fileSystemTypeOf(c.mountType, c.dir), c.type) << c.mountType << " at " << c.dir;
    }
}

TEST(ClassifyMounts, DemotesFileBindMountsRepeatedDevicesAndUnreadableMountPoints) {
    const std::vector<MountEntry> mounts = {
        {"/", "/dev/vda", "ext4"},
        {"/proc", "proc", "proc"},
        {"/home", "/dev/vdb", "xfs"},
        {"/run/netns", "/dev/vda", "ext4"},   // bind mount of the root file system
        {"/etc/hosts", "/dev/vdc", "ext4"},   // file bind mount
        {"/gone", "/dev/vdd", "ext4"},        // mount point cannot be examined
        {"/net", "server:/x", "nfs4"},        // must never be examined
        {"/tmp", "tmpfs", "tmpfs"},
    };
    const std::map<std::string, MountPointFacts> facts = {
        {"/", {true, 1}}, {"/home", {true, 2}}, {"/run/netns", {true, 1}}, {"/etc/hosts", {false, 3}}};
    std::set<std::string> probed;
    auto probe = [&](const std::string& dir) -> std::optional<MountPointFacts> {
        probed.insert(dir);
        const auto found = facts.find(dir);
        return found == facts.end() ? std::nullopt : std::optional<MountPointFacts>(found->second);
    };

    const auto entries = classifyMounts(mounts, probe);

    const int expected[] = {SIGAR_FSTYPE_LOCAL_DISK, SIGAR_FSTYPE_NONE, SIGAR_FSTYPE_LOCAL_DISK,
                            SIGAR_FSTYPE_NONE,       SIGAR_FSTYPE_NONE, SIGAR_FSTYPE_NONE,
                            SIGAR_FSTYPE_NETWORK,    SIGAR_FSTYPE_RAM_DISK};
    ASSERT_EQ(entries.size(), mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(entries[i].type, expected[i]) << mounts[i].dir;
        EXPECT_EQ(std::string(entries[i].dir_name), mounts[i].dir);
        EXPECT_EQ(std::string(entries[i].dev_name), mounts[i].device);
        EXPECT_EQ(std::string(entries[i].sys_type_name), mounts[i].mountType);
    }
    EXPECT_STREQ(entries[0].type_name, "local");
    EXPECT_EQ(probed, (std::set<std::string>{"/", "/home", "/run/netns", "/etc/hosts", "/gone"}));
}

TEST(ClassifyMounts, LocalDiskWhoseMountPointDoesNotFitIsDemotedUnprobed) {
    const std::string fits = "/" + std::string(SIGAR_FS_DIR_NAME_LEN - 2, 'f');
    const std::string tooLong = "/" + std::string(SIGAR_FS_DIR_NAME_LEN - 1, 'l');
    std::set<std::string> probed;
    std::uint64_t device = 0;
    auto probe = [&](const std::string& dir) -> std::optional<MountPointFacts> {
        probed.insert(dir);
        return MountPointFacts{true, ++device};
    };

    const auto entries = classifyMounts({{fits, "/dev/a", "ext4"}, {tooLong, "/dev/b", "ext4"}}, probe);

    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, SIGAR_FSTYPE_LOCAL_DISK);
    EXPECT_EQ(std::string(entries[0].dir_name), fits);
    EXPECT_EQ(entries[1].type, SIGAR_FSTYPE_NONE);
    EXPECT_EQ(probed, std::set<std::string>{fits});
}

}  // namespace
