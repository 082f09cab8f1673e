// Which Windows drives are local disks.
#ifndef HOSTPROBE_SYSINFO_DRIVE_TYPES_H
#define HOSTPROBE_SYSINFO_DRIVE_TYPES_H

#include <optional>
#include <string>
#include <string_view>

namespace hp::sysinfo {

// GetDriveType's answers, as documented (the Windows backend checks them
// against its headers).
enum DriveType : unsigned {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdrom = 5,
    kDriveRamDisk = 6,
};

// SIGAR_FSTYPE_* of a drive type. Only a fixed drive is a local disk; a
// removable drive is not admitted (NONE), so its medium is never touched.
int fileSystemTypeOfDrive(unsigned driveType);

// Whether a drive of this type may be measured: a fixed drive only, so no
// query ever waits on a network share or an empty drive.
bool isMeasurableDrive(unsigned driveType);

// The root ("C:\\") of the drive a path lies on, from its drive letter; nothing
// for a path without one (a UNC share, a relative path), whose drive type
// cannot be asked without touching it.
std::optional<std::string> driveRootOf(std::string_view path);

}  // namespace hp::sysinfo

#endif
