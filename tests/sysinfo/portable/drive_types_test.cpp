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

TEST(DriveRootOf, TheDriveLetterWithItsBackslash) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"C:\\", "C:\\"},
        {"C:\\Windows\\System32", "C:\\"},
        {"z:/home", "z:\\"},
        {"D:", "D:\\"},
        {"D:relative", std::nullopt},
        {"\\\\server\\share\\", std::nullopt},
        {"\\\\?\\C:\\", std::nullopt},
        {"relative\\dir", std::nullopt},
        {"1:\\", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, root] : cases) {
        EXPECT_EQ(driveRootOf(path), root) << path;
    }
}

}  // namespace
