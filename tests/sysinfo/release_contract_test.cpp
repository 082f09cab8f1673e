// The release contract, checked on whichever backend this binary links: a
// failed argument query leaves its record released, and every destroy is
// harmless on a released record.
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A pid above the kernel's pid_max limit never names a process.
constexpr sigar_pid_t kNoSuchPid = 1ull << 40;

class ReleaseContract : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sigar_open(&sigar_), 0); }
    void TearDown() override { EXPECT_EQ(sigar_close(sigar_), 0); }

    sigar_t* sigar_ = nullptr;
};

TEST_F(ReleaseContract, FailedArgsQueryLeavesRecordReleasedAndDestroyTwiceIsHarmless) {
    sigar_proc_args_t args;
    args.number = 7;  // garbage a caller might leave: must be ignored, not freed
    args.size = 7;
    args.data = reinterpret_cast<char**>(static_cast<std::uintptr_t>(0x1));

    EXPECT_NE(sigar_proc_args_get(sigar_, kNoSuchPid, &args), 0);
    EXPECT_EQ(args.number, 0u);
    EXPECT_EQ(args.size, 0u);
    EXPECT_EQ(args.data, nullptr);
    EXPECT_EQ(sigar_proc_args_destroy(sigar_, &args), 0);
    EXPECT_EQ(sigar_proc_args_destroy(sigar_, &args), 0);
}

TEST_F(ReleaseContract, EveryDestroyIsIdempotentAfterASuccessfulQuery) {
    sigar_proc_list_t procs;
    ASSERT_EQ(sigar_proc_list_get(sigar_, &procs), 0);
    sigar_cpu_info_list_t cpus;
    ASSERT_EQ(sigar_cpu_info_list_get(sigar_, &cpus), 0);
    sigar_file_system_list_t fileSystems;
    ASSERT_EQ(sigar_file_system_list_get(sigar_, &fileSystems), 0);
    sigar_net_interface_list_t links;
    ASSERT_EQ(sigar_net_interface_list_get(sigar_, &links), 0);

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(sigar_proc_list_destroy(sigar_, &procs), 0);
        EXPECT_EQ(sigar_cpu_info_list_destroy(sigar_, &cpus), 0);
        EXPECT_EQ(sigar_file_system_list_destroy(sigar_, &fileSystems), 0);
        EXPECT_EQ(sigar_net_interface_list_destroy(sigar_, &links), 0);
    }
    EXPECT_EQ(procs.data, nullptr);
    EXPECT_EQ(cpus.number, 0u);
    EXPECT_EQ(fileSystems.size, 0u);
    EXPECT_EQ(links.data, nullptr);
}

}  // namespace
