// The Windows form of the system-information query on this backend's handle,
// with the platform's own version-query calls, where no Windows system library
// exists.
#include "sysinfo/windows_sys_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using hp::sysinfo::fillWindowsSysInfo;
using hp::sysinfo::windowsSysInfoGet;

TEST(WindowsSysInfo, ThePlatformsOwnCallsFindNoSystemLibraryOutsideWindows) {
    sigar_t* handle = nullptr;
    ASSERT_EQ(sigar_open(&handle), SIGAR_OK);
    sigar_sys_info_t record{};
    EXPECT_EQ(fillWindowsSysInfo(handle, &record), SIGAR_ENOTIMPL);
    std::memset(&record, 'x', sizeof record);
    EXPECT_EQ(windowsSysInfoGet(handle, &record), SIGAR_OK);
    EXPECT_STREQ(record.name, "");
    EXPECT_STREQ(record.vendor_code_name, "");
    EXPECT_EQ(fillWindowsSysInfo(nullptr, &record), EINVAL);
    EXPECT_EQ(windowsSysInfoGet(handle, nullptr), EINVAL);
    sigar_close(handle);
}

}  // namespace
