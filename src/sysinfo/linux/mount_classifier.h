// Which mounts are local disks: a pure policy over the mount table, with the
// look-up of a mount point's facts passed in so tests can supply their own.
#ifndef HOSTPROBE_SYSINFO_LINUX_MOUNT_CLASSIFIER_H
#define HOSTPROBE_SYSINFO_LINUX_MOUNT_CLASSIFIER_H

#include "sysinfo/sigar.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hp::sysinfo::linux_host {

struct MountEntry {
    std::string dir;
    std::string device;
    std::string mountType;
};

struct MountPointFacts {
    bool isDirectory = false;
    std::uint64_t device = 0;  // st_dev
};

// Nothing when the mount point cannot be examined.
using MountPointProbe = std::function<std::optional<MountPointFacts>(const std::string& dir)>;

// The type by mount type alone. Overlay counts as a local disk only at "/"
// (a container's root); elsewhere it is some other container's merged view.
int fileSystemTypeOf(std::string_view mountType, std::string_view dir);

// Entries in mount order. Local-disk candidates (and only they, so no network
// mount is ever touched) are probed: a mount point that is no directory (a
// file bind mount) or repeats the device of an earlier local disk (a bind
// mount) is demoted to SIGAR_FSTYPE_NONE, and so is, unprobed, a local disk
// whose mount point does not fit the record's directory field.
std::vector<sigar_file_system_t> classifyMounts(const std::vector<MountEntry>& mounts,
                                                const MountPointProbe& probe);

}  // namespace hp::sysinfo::linux_host

#endif
