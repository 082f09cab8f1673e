// File systems on Windows: one entry per drive letter. Only fixed drives are
// local disks, and only they are ever examined or measured, so no query waits
// for a network share, a removable medium or an optical drive.
#include "sysinfo/drive_types.h"
#include "sysinfo/file_system_types.h"
#include "sysinfo/fixed_text.h"
#include "sysinfo/record_lists.h"
#include "sysinfo/usage_percent.h"
#include "sysinfo/windows/windows_handle.h"

#include <cerrno>
#include <string>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::windows_host;

static_assert(DRIVE_UNKNOWN == kDriveUnknown && DRIVE_NO_ROOT_DIR == kDriveNoRootDir &&
                  DRIVE_REMOVABLE == kDriveRemovable && DRIVE_FIXED == kDriveFixed &&
                  DRIVE_REMOTE == kDriveRemote && DRIVE_CDROM == kDriveCdrom && DRIVE_RAMDISK == kDriveRamDisk,
              "drive types as documented");

namespace {

constexpr std::uint64_t kBytesPerKiB = 1024;
constexpr int kDriveListAttempts = 4;

// The drive roots ("C:\") as GetLogicalDriveStringsA lists them.
int listDriveRoots(std::vector<std::string>& roots) {
    std::vector<char> text(1);
    for (int attempt = 0;; ++attempt) {
        const DWORD length = GetLogicalDriveStringsA(static_cast<DWORD>(text.size()), text.data());
        if (length == 0) {
            return lastErrorStatus();
        }
        if (length < text.size()) {
            break;
        }
        if (attempt == kDriveListAttempts) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        text.assign(length + 1, '\0');  // the first call asks the size; drives may come meanwhile
    }
    for (const char* root = text.data(); *root != '\0'; root += std::char_traits<char>::length(root) + 1) {
        roots.emplace_back(root);
    }
    return 0;
}

// The table uses only the directory and the type, so the volume itself is
// not asked for its file-system name: that query touches every drive at
// every refresh.
sigar_file_system_t describeDrive(const std::string& root) {
    sigar_file_system_t entry{};
    copyText(entry.dir_name, root);
    copyText(entry.dev_name, root);
    entry.type = fileSystemTypeOfDrive(GetDriveTypeA(root.c_str()));
    copyText(entry.type_name, fileSystemTypeName(entry.type));
    return entry;
}

// ENOTSUP for a path on anything but a fixed drive, before the drive is touched.
int checkMeasurable(const char* path) {
    const auto root = driveRootOf(path);
    if (!root || !isMeasurableDrive(GetDriveTypeA(root->c_str()))) {
        return ENOTSUP;
    }
    return 0;
}

int measure(const char* path, ULARGE_INTEGER& available, ULARGE_INTEGER& total, ULARGE_INTEGER& free) {
    if (const int status = checkMeasurable(path)) {
        return status;
    }
    return GetDiskFreeSpaceExA(path, &available, &total, &free) ? 0 : lastErrorStatus();
}

}  // namespace

extern "C" {

int sigar_file_system_list_get(sigar_t* sigar, sigar_file_system_list_t* list) {
    if (sigar == nullptr || list == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    markReleased(list);
    std::vector<std::string> roots;
    if (const int status = listDriveRoots(roots)) {
        return status;
    }
    std::vector<sigar_file_system_t> entries;
    entries.reserve(roots.size());
    for (const std::string& root : roots) {
        entries.push_back(describeDrive(root));
    }
    return fillList(list, entries);
}

int sigar_file_system_list_destroy(sigar_t* sigar, sigar_file_system_list_t* list) {
    return destroyList(sigar, list);
}

int sigar_file_system_ping(sigar_t* sigar, sigar_file_system_t* fs) {
    if (sigar == nullptr || fs == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    if (fs->type != SIGAR_FSTYPE_LOCAL_DISK) {
        return ENOTSUP;
    }
    ULARGE_INTEGER available{}, total{}, free{};
    return measure(fs->dir_name, available, total, free);
}

int sigar_file_system_usage_get(sigar_t* sigar, const char* dir_name, sigar_file_system_usage_t* usage) {
    if (sigar == nullptr || dir_name == nullptr || usage == nullptr) {
        return EINVAL;
    }
    HandleLock lock(sigar->mutex);
    ULARGE_INTEGER available{}, total{}, free{};
    if (const int status = measure(dir_name, available, total, free)) {
        return status;
    }
    sigar_file_system_usage_t result{};
    result.total = total.QuadPart / kBytesPerKiB;
    result.free = free.QuadPart / kBytesPerKiB;
    result.avail = available.QuadPart / kBytesPerKiB;
    result.used = result.total > result.free ? result.total - result.free : 0;
    result.use_percent = fileSystemUsePercent(result.used, result.avail);
    *usage = result;
    return SIGAR_OK;
}

}  // extern "C"
