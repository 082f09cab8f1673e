/*
 * Sorts mount-table entries into the API's file-system types, one record per mount in input order.
 * fileSystemTypeOf decides by mount type from four fixed lists, with overlay at "/" as its one
 * special case. classifyMounts keeps a local-disk result only when the directory fits the record,
 * the probe finds a directory there, and no earlier local disk has claimed its device.
 */
#include "sysinfo/linux/mount_classifier.h"

#include "sysinfo/file_system_types.h"
#include "sysinfo/fixed_text.h"

#include <algorithm>
#include <array>

namespace hp::sysinfo::linux_host {
namespace {

constexpr std::array<std::string_view, 20> kDiskTypes = {
    "ext2", "ext3",  "ext4",  "xfs",  "btrfs", "f2fs",    "jfs", "reiserfs", "nilfs2", "bcachefs",
    "zfs",  "vfat",  "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "hfs", "hfsplus",  "ufs"};
constexpr std::array<std::string_view, 2> kRamTypes = {"tmpfs", "ramfs"};
constexpr std::array<std::string_view, 10> kNetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ceph", "9p", "virtiofs", "fuse.sshfs", "fuse.glusterfs"};
constexpr std::array<std::string_view, 2> kOpticalTypes = {"iso9660", "udf"};

template <std::size_t N>
bool isOneOf(std::string_view type, const std::array<std::string_view, N>& types) {
    // Exact, case-sensitive comparison: "ext4" matches, but "EXT4" does not.
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Fills a zeroed record in place: the records are large, and a mount table
// can hold thousands of them.
void fillEntry(sigar_file_system_t& entry, const MountEntry& mount, int type) {
    copyText(entry.dir_name, mount.dir);
    copyText(entry.dev_name, mount.device);
    copyText(entry.sys_type_name, mount.mountType);
    copyText(entry.type_name, fileSystemTypeName(type));
    entry.type = type;
}

}  // namespace

int fileSystemTypeOf(std::string_view mountType, std::string_view dir) {
    // The lists are tried in this order, so a type on none of them, such as proc or sysfs, falls
    // through to SIGAR_FSTYPE_NONE.
    if (isOneOf(mountType, kDiskTypes) || (mountType == "overlay" && dir == "/")) {
        return SIGAR_FSTYPE_LOCAL_DISK;
    }
    if (isOneOf(mountType, kRamTypes)) {
        return SIGAR_FSTYPE_RAM_DISK;
    }
    if (isOneOf(mountType, kNetworkTypes)) {
        return SIGAR_FSTYPE_NETWORK;
    }
    if (isOneOf(mountType, kOpticalTypes)) {
        return SIGAR_FSTYPE_OPTICAL;
    }
    return SIGAR_FSTYPE_NONE;
}

std::vector<sigar_file_system_t> classifyMounts(const std::vector<MountEntry>& mounts,
                                                const MountPointProbe& probe) {
    std::vector<sigar_file_system_t> entries;
    // st_dev values of the local disks admitted so far.
    std::vector<std::uint64_t> diskDevices;
    entries.reserve(mounts.size());
    for (const MountEntry& mount : mounts) {
        int type = fileSystemTypeOf(mount.mountType, mount.dir);
        // A mount point longer than the record holds would reach the usage
        // query cut short, naming some other directory.
        if (type == SIGAR_FSTYPE_LOCAL_DISK && mount.dir.size() >= sizeof(sigar_file_system_t::dir_name)) {
            type = SIGAR_FSTYPE_NONE;
        }
        if (type == SIGAR_FSTYPE_LOCAL_DISK) {
            const auto facts = probe(mount.dir);
            // A probe that answers nothing demotes the mount just as a non-directory or a repeated
            // device does. The first mount of a device wins, so the table's order decides which
            // mount stays a local disk.
            const bool admitted = facts && facts->isDirectory &&
                                  std::find(diskDevices.begin(), diskDevices.end(), facts->device) ==
                                      diskDevices.end();
            if (admitted) {
                diskDevices.push_back(facts->device);
            } else {
                type = SIGAR_FSTYPE_NONE;
            }
        }
        // emplace_back value-initialises the new record, so any field fillEntry leaves alone stays
        // zero.
        fillEntry(entries.emplace_back(), mount, type);
    }
    return entries;
}

}  // namespace hp::sysinfo::linux_host
