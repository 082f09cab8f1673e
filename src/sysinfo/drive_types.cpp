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

}  // namespace hp::sysinfo
