#include "sysinfo/drive_types.h"

#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

namespace {

using namespace hp::sysinfo;

struct DriveCase {
    unsigned driveType;
    int fileSystemType;
    bool measurable;
};

TEST(DriveTypes, OnlyAFixedDriveIsALocalDiskAndMeasured) {
    const DriveCase cases[] = {
        {kDriveFixed, SIGAR_FSTYPE_LOCAL_DISK, true},
        {kDriveRemovable, SIGAR_FSTYPE_NONE, false},
        {kDriveRemote, SIGAR_FSTYPE_NETWORK, false},
        {kDriveCdrom, SIGAR_FSTYPE_OPTICAL, false},
        {kDriveRamDisk, SIGAR_FSTYPE_RAM_DISK, false},
        {kDriveUnknown, SIGAR_FSTYPE_UNKNOWN, false},
        {kDriveNoRootDir, SIGAR_FSTYPE_UNKNOWN, false},
        {7, SIGAR_FSTYPE_UNKNOWN, false},
    };
    for (const DriveCase& c : cases) {
        EXPECT_EQ(fileSystemTypeOfDrive(c.driveType), c.fileSystemType) << c.driveType;
        EXPECT_EQ(isMeasurableDrive(c.driveType), c.measurable) << c.driveType;
    }
}

}  // namespace
