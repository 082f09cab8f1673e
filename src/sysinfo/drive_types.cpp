#include "sysinfo/drive_types.h"

#include "sysinfo/sigar.h"

namespace hp::sysinfo {

int fileSystemTypeOfDrive(unsigned driveType) {
    switch (driveType) {
        case kDriveFixed: return SIGAR_FSTYPE_LOCAL_DISK;
        case kDriveRemote: return SIGAR_FSTYPE_NETWORK;
        case kDriveCdrom: return SIGAR_FSTYPE_OPTICAL;
        case kDriveRamDisk: return SIGAR_FSTYPE_RAM_DISK;
        case kDriveRemovable: return SIGAR_FSTYPE_NONE;
        default: return SIGAR_FSTYPE_UNKNOWN;
    }
}

bool isMeasurableDrive(unsigned driveType) { return driveType == kDriveFixed; }

std::optional<std::string> driveRootOf(std::string_view path) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() < 2 || !isLetter(path[0]) || path[1] != ':') {
        return std::nullopt;
    }
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/') {
        return std::nullopt;  // "C:dir" is relative to that drive's current directory
    }
    return std::string(path.substr(0, 2)) + "\\";
}

}  // namespace hp::sysinfo
