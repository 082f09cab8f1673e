#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

namespace {

TEST(LinuxSystem, IdentityAndHostNameComeFromTheRunningSystem) {
    sigar_t* sigar = nullptr;
    ASSERT_EQ(sigar_open(&sigar), 0);
    utsname kernel{};
    ASSERT_EQ(uname(&kernel), 0);
    char hostName[256] = {};
    ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);

    sigar_sys_info_t info;
    std::memset(&info, 'x', sizeof info);
    ASSERT_EQ(sigar_sys_info_get(sigar, &info), 0);
    EXPECT_STREQ(info.name, kernel.sysname);
    EXPECT_STREQ(info.version, kernel.release);
    EXPECT_STREQ(info.arch, kernel.machine);
    EXPECT_STREQ(info.patch_level, "");

    sigar_net_info_t net;
    std::memset(&net, 'x', sizeof net);
    ASSERT_EQ(sigar_net_info_get(sigar, &net), 0);
    EXPECT_STREQ(net.host_name, hostName);
    EXPECT_STREQ(net.primary_dns, "");

    EXPECT_EQ(sigar_close(sigar), 0);
}

TEST(LinuxSystem, NullArgumentsAreRefused) {
    EXPECT_EQ(sigar_open(nullptr), EINVAL);
    sigar_mem_t mem;
    EXPECT_EQ(sigar_mem_get(nullptr, &mem), EINVAL);
    sigar_proc_args_t args{3, 3, nullptr};
    EXPECT_EQ(sigar_proc_args_get(nullptr, 1, &args), EINVAL);
    EXPECT_EQ(args.number, 0u);
}

}  // namespace
