// File systems on Linux: the mount table of the reader's mount namespace,
// classified by mount_classifier; sizes from statvfs.
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/linux/mount_classifier.h"
#include "sysinfo/record_lists.h"
#include "sysinfo/usage_percent.h"

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::linux_host;

namespace {

constexpr const char* kMountTable = "/proc/self/mounts";
// getmntent_r (not getmntent, whose buffer is static) needs room for the
// longest line; escaped paths can make lines long.
constexpr std::size_t kMountLineBytes = 32 * 1024;
constexpr std::uint64_t kBytesPerKiB = 1024;

int readMountTable(std::vector<MountEntry>& mounts) {
    FILE* table = setmntent(kMountTable, "r");
    if (table == nullptr) {
        return errno;
    }
    std::vector<char> line(kMountLineBytes);
    mntent entry{};
    while (getmntent_r(table, &entry, line.data(), static_cast<int>(line.size())) != nullptr) {
        mounts.push_back(MountEntry{entry.mnt_dir, entry.mnt_fsname, entry.mnt_type});
    }
    endmntent(table);
    return 0;
}

std::optional<MountPointFacts> examineMountPoint(const std::string& dir) {
    struct stat facts {};
    if (stat(dir.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    return MountPointFacts{S_ISDIR(facts.st_mode), static_cast<std::uint64_t>(facts.st_dev)};
}

std::uint64_t toKiB(std::uint64_t blocks, std::uint64_t blockBytes) {
    if (blockBytes % kBytesPerKiB == 0) {
        return blocks * (blockBytes / kBytesPerKiB);
    }
    return blocks * blockBytes / kBytesPerKiB;
}

// f_frsize is the unit of the block counts; f_bsize is only the preferred I/O size.
sigar_file_system_usage_t usageOf(const struct statvfs& sizes) {
    sigar_file_system_usage_t usage{};
    usage.total = toKiB(sizes.f_blocks, sizes.f_frsize);
    usage.free = toKiB(sizes.f_bfree, sizes.f_frsize);
    usage.avail = toKiB(sizes.f_bavail, sizes.f_frsize);
    usage.used = usage.total - usage.free;
    usage.use_percent = fileSystemUsePercent(usage.used, usage.avail);
    return usage;
}

}  // namespace

extern "C" {

int sigar_file_system_list_get(sigar_t* sigar, sigar_file_system_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    std::vector<MountEntry> mounts;
    if (const int status = readMountTable(mounts)) {
        return status;
    }
    return fillList(list, classifyMounts(mounts, examineMountPoint));
}

int sigar_file_system_list_destroy(sigar_t* sigar, sigar_file_system_list_t* list) {
    return destroyList(sigar, list);
}

// Only local disks are examined, so a ping can never hang on a network mount.
int sigar_file_system_ping(sigar_t* sigar, sigar_file_system_t* fs) {
    if (sigar == nullptr || fs == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    if (fs->type != SIGAR_FSTYPE_LOCAL_DISK) {
        return ENOTSUP;
    }
    struct statvfs sizes {};
    return statvfs(fs->dir_name, &sizes) == 0 ? SIGAR_OK : errno;
}

int sigar_file_system_usage_get(sigar_t* sigar, const char* dir_name,
                                sigar_file_system_usage_t* usage) {
    if (sigar == nullptr || dir_name == nullptr || usage == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    struct statvfs sizes {};
    if (statvfs(dir_name, &sizes) != 0) {
        return errno;
    }
    *usage = usageOf(sizes);
    return SIGAR_OK;
}

}  // extern "C"
