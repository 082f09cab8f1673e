/*
 * Exercises FakeHost, a scripted backend that answers the sigar C API. Each test resets the
 * singleton and opens a handle in SetUp, then scripts outcomes through an Editor. It then calls
 * the sigar functions and checks their results, the records they write and the per-call counters.
 * Each script holds a queue of one-shot failures (nextFail), drawn before its standing value
 * (always or alwaysFail). Processes, interfaces and file systems are each scripted by their own
 * pid, name or mount path. TearDown closes the handle unless a test already closed it and cleared
 * sigar_, then requires that no handle is left open.
 */
#include "sysinfo/fake/fake_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using hp::sysinfo::fake::Call;
using hp::sysinfo::fake::FakeHost;
using hp::sysinfo::fake::memoryOf;
using hp::sysinfo::fake::procState;

class FakeHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes before sigar_open so that scripts and call counts from an earlier test
        // cannot leak into this one.
        FakeHost::instance().reset();
        ASSERT_EQ(sigar_open(&sigar_), 0);
    }
    void TearDown() override {
        if (sigar_ != nullptr) {
            EXPECT_EQ(sigar_close(sigar_), 0);
        }
        // This is checked after the close above, so it fails whenever an extra open made by the
        // test was never closed.
        EXPECT_EQ(FakeHost::instance().openHandles(), 0u);
    }

    static FakeHost::Editor script() { return FakeHost::instance().edit(); }

    sigar_t* sigar_ = nullptr;
};

TEST_F(FakeHostTest, QueuedOutcomesComeFirstThenTheStandingOneRepeats) {
    const sigar_mem_t sixteenGiB = memoryOf(16ull << 30, 6ull << 30);
    {
        // Each editor is kept in its own block, so it is destroyed before any sigar call is made.
        auto s = script();
        s->mem.always(sixteenGiB);
        // Queued after the standing outcome, yet it is still served first. The next two calls then
        // repeat sixteenGiB.
        s->mem.nextFail(EIO);
    }
    sigar_mem_t mem{};
    // A marker value that shows the failed query left the record unwritten.
    mem.total = 123;

    EXPECT_EQ(sigar_mem_get(sigar_, &mem), EIO);
    EXPECT_EQ(mem.total, 123u) << "a failed query must not write the record";
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sigar_mem_get(sigar_, &mem), 0);
        EXPECT_EQ(mem.total, 16ull << 30);
        // 37.5 is 6 GiB used out of 16 GiB.
        EXPECT_DOUBLE_EQ(mem.used_percent, 37.5);
    }
    // The count is three because the failed call counts as well.
    EXPECT_EQ(FakeHost::instance().calls(Call::MemGet), 3u);
}

TEST_F(FakeHostTest, FailedListQueriesLeaveReleasedRecords) {
    {
        auto s = script();
        s->process(1);
        s->procList.nextFail(EACCES);
        s->fileSystemList.nextFail(EIO);
        s->netInterfaceList.nextFail(ENOMEM);
        s->cpuInfoList.nextFail(ENOENT);
    }
    // Non-null junk that each failed get must replace with an empty, released record. The pointer
    // 8 is not real memory.
    sigar_proc_list_t procs{7, 7, reinterpret_cast<sigar_pid_t*>(8)};
    sigar_file_system_list_t fileSystems{7, 7, reinterpret_cast<sigar_file_system_t*>(8)};
    sigar_net_interface_list_t links{7, 7, reinterpret_cast<char**>(8)};
    sigar_cpu_info_list_t cpus{7, 7, reinterpret_cast<sigar_cpu_info_t*>(8)};

    EXPECT_EQ(sigar_proc_list_get(sigar_, &procs), EACCES);
    EXPECT_EQ(sigar_file_system_list_get(sigar_, &fileSystems), EIO);
    EXPECT_EQ(sigar_net_interface_list_get(sigar_, &links), ENOMEM);
    EXPECT_EQ(sigar_cpu_info_list_get(sigar_, &cpus), ENOENT);

    EXPECT_EQ(procs.data, nullptr);
    EXPECT_EQ(procs.number, 0u);
    EXPECT_EQ(fileSystems.data, nullptr);
    EXPECT_EQ(links.data, nullptr);
    EXPECT_EQ(cpus.number, 0u);
    // Destroying an already released record succeeds, and it does so again on the second round.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(sigar_proc_list_destroy(sigar_, &procs), 0);
        EXPECT_EQ(sigar_file_system_list_destroy(sigar_, &fileSystems), 0);
        EXPECT_EQ(sigar_net_interface_list_destroy(sigar_, &links), 0);
        EXPECT_EQ(sigar_cpu_info_list_destroy(sigar_, &cpus), 0);
    }
    ASSERT_EQ(sigar_proc_list_get(sigar_, &procs), 0) << "the failure was one-shot";
    // The single pid scripted by process(1) above.
    EXPECT_EQ(procs.number, 1u);
    sigar_proc_list_destroy(sigar_, &procs);
}

TEST_F(FakeHostTest, ProcessesAnswerPerPidAndUnknownPidsAnswerEsrch) {
    {
        auto s = script();
        s->process(10).state.always(procState("a b) (c", 'D'));
        s->process(10).args.always({"prog", "", "x"});
        // Touching process(20) only through mem still puts pid 20 on the list; the list comes back
        // in ascending pid order.
        s->process(20).mem.alwaysFail(ENOENT);
    }
    sigar_proc_list_t procs;
    ASSERT_EQ(sigar_proc_list_get(sigar_, &procs), 0);
    ASSERT_EQ(procs.number, 2u);
    EXPECT_EQ(procs.data[0], 10u);
    EXPECT_EQ(procs.data[1], 20u);
    sigar_proc_list_destroy(sigar_, &procs);

    sigar_proc_state_t state;
    ASSERT_EQ(sigar_proc_state_get(sigar_, 10, &state), 0);
    // Spaces and parentheses inside the name come back unchanged.
    EXPECT_STREQ(state.name, "a b) (c");
    EXPECT_EQ(state.state, 'D');

    sigar_proc_args_t args;
    ASSERT_EQ(sigar_proc_args_get(sigar_, 10, &args), 0);
    ASSERT_EQ(args.number, 3u);
    // Empty arguments keep their slot, so the count stays at 3.
    EXPECT_STREQ(args.data[1], "");
    EXPECT_STREQ(args.data[2], "x");
    sigar_proc_args_destroy(sigar_, &args);

    sigar_proc_mem_t mem;
    EXPECT_EQ(sigar_proc_mem_get(sigar_, 20, &mem), ENOENT);
    EXPECT_EQ(sigar_proc_state_get(sigar_, 30, &state), ESRCH);
    // The ESRCH call for the unknown pid 30 is counted too.
    EXPECT_EQ(FakeHost::instance().calls(Call::ProcStateGet), 2u);
}

TEST_F(FakeHostTest, InterfacesAndFileSystemsAnswerByName) {
    {
        auto s = script();
        s->interface("eth0").config.always(
            hp::sysinfo::fake::interfaceConfig(SIGAR_IFF_UP | SIGAR_IFF_RUNNING, "192.0.2.7", "255.255.255.0"));
        s->interface("eth0").stat.nextFail(EIO);
        s->fileSystem("/").usage.always(hp::sysinfo::fake::usageKiB(1000, 250));
        s->fileSystem("/mnt").ping.alwaysFail(EACCES);
    }
    sigar_net_interface_config_t config;
    ASSERT_EQ(sigar_net_interface_config_get(sigar_, "eth0", &config), 0);
    EXPECT_STREQ(config.name, "eth0");
    EXPECT_EQ(config.address.family, SIGAR_AF_INET);
    EXPECT_EQ(config.flags, static_cast<sigar_uint64_t>(SIGAR_IFF_UP | SIGAR_IFF_RUNNING));
    char text[SIGAR_INET6_ADDRSTRLEN];
    sigar_net_address_to_string(sigar_, &config.netmask, text);
    EXPECT_STREQ(text, "255.255.255.0");
    sigar_net_interface_stat_t stat;
    EXPECT_EQ(sigar_net_interface_stat_get(sigar_, "eth0", &stat), EIO);
    // Interfaces that were never scripted answer ENODEV.
    EXPECT_EQ(sigar_net_interface_stat_get(sigar_, "eth9", &stat), ENODEV);
    // The temporary editor is destroyed at the end of this statement, so the removal applies to
    // the next query.
    script()->removeInterface("eth0");
    EXPECT_EQ(sigar_net_interface_config_get(sigar_, "eth0", &config), ENODEV);

    sigar_file_system_list_t list;
    ASSERT_EQ(sigar_file_system_list_get(sigar_, &list), 0);
    // One entry each for "/" and "/mnt", listed in that order: the first ping succeeds and the
    // second gets the scripted EACCES.
    ASSERT_EQ(list.number, 2u);
    EXPECT_EQ(list.data[0].type, SIGAR_FSTYPE_LOCAL_DISK);
    EXPECT_STREQ(list.data[0].type_name, "local");
    EXPECT_EQ(sigar_file_system_ping(sigar_, &list.data[0]), 0);
    EXPECT_EQ(sigar_file_system_ping(sigar_, &list.data[1]), EACCES);
    sigar_file_system_usage_t usage;
    ASSERT_EQ(sigar_file_system_usage_get(sigar_, "/", &usage), 0);
    // usageKiB(1000, 250) gives a used figure of 1000 - 250 = 750.
    EXPECT_EQ(usage.used, 750u);
    EXPECT_EQ(sigar_file_system_usage_get(sigar_, "/nowhere", &usage), ENOENT);
    sigar_file_system_list_destroy(sigar_, &list);
}

TEST_F(FakeHostTest, FailedOpenLeavesNoHandleAndClosedHandlesCountAsMisuse) {
    script()->open.nextFail(EMFILE);
    // A non-null marker (its own address), so the test can show that the failed open cleared it.
    sigar_t* second = reinterpret_cast<sigar_t*>(&second);
    EXPECT_EQ(sigar_open(&second), EMFILE);
    EXPECT_EQ(second, nullptr);

    ASSERT_EQ(sigar_close(sigar_), 0);
    sigar_mem_t mem;
    EXPECT_NE(sigar_mem_get(sigar_, &mem), 0);
    // The query on the closed handle is recorded as one misuse.
    EXPECT_EQ(FakeHost::instance().misuses(), 1u);
    // Cleared so that TearDown does not close the handle a second time.
    sigar_ = nullptr;
}

TEST_F(FakeHostTest, ConcurrentCallersAreSerialisedByTheHandle) {
    // The delay widens each call, so two threads inside at once would be recorded.
    FakeHost::instance().setCallDelay(std::chrono::microseconds(200));
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([this] {
            for (int i = 0; i < 20; ++i) {
                sigar_cpu_t cpu;
                sigar_cpu_get(sigar_, &cpu);
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(FakeHost::instance().calls(Call::CpuGet), 80u);
    // 4 threads of 20 calls each make 80 calls, and no two of them were ever inside the fake at
    // the same time.
    EXPECT_EQ(FakeHost::instance().maxThreadsInside(), 1u);
}

}  // namespace
