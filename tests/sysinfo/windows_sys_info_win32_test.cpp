// The Windows form of the system-information query with the system's own
// library: the identification the running Windows reports.
#include "sysinfo/windows_sys_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hp::sysinfo::fillWindowsSysInfo;
using hp::sysinfo::windowsSysInfoGet;

// Opens a handle, fills a record through the Windows query, and checks the fixed name, vendor and
// architecture strings plus the version and description formats. It then checks that the second
// entry point reports the same version.
TEST(WindowsSysInfo, TheSystemLibraryIdentifiesTheRunningWindows) {
    sigar_t* handle = nullptr;
    ASSERT_EQ(sigar_open(&handle), SIGAR_OK);
    sigar_sys_info_t record{};
    ASSERT_EQ(fillWindowsSysInfo(handle, &record), SIGAR_OK);
    EXPECT_STREQ(record.name, "Windows");
    EXPECT_STREQ(record.vendor, "Microsoft");
    EXPECT_STREQ(record.arch, "x64");
    const std::string version = record.version;
    // Only digits and dots may appear; an empty version also passes, since npos is returned.
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    // An rfind starting at position 0 succeeds only when the description begins with this prefix.
    EXPECT_EQ(std::string(record.description).rfind("Microsoft ", 0), 0u) << record.description;
    sigar_sys_info_t again{};
    EXPECT_EQ(windowsSysInfoGet(handle, &again), SIGAR_OK);
    EXPECT_STREQ(again.version, record.version);
    sigar_close(handle);
}

}  // namespace
