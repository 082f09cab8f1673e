/*
 * Checks the Linux backend's host-wide figures against the kernel: memory and swap totals against
 * sysinfo(2), CPU counters across successive samples, one processor entry per online processor
 * with clocks from cpufreq or /proc/cpuinfo, and one handle used by several threads at once. The
 * fixture opens a handle before each test and closes it after, so each test works on its own
 * handle. Each figure is compared with what the kernel reports or with the sum of its own parts,
 * never with fixed numbers.
 */
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class LinuxHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sigar_open(&sigar_), 0); }
    void TearDown() override { sigar_close(sigar_); }

    sigar_t* sigar_ = nullptr;
};

TEST_F(LinuxHost, MemoryAndSwapTotalsEqualTheKernelsAndPartsAddUp) {
    sigar_mem_t mem;
    sigar_swap_t swap;
    ASSERT_EQ(sigar_mem_get(sigar_, &mem), 0);
    ASSERT_EQ(sigar_swap_get(sigar_, &swap), 0);
    struct sysinfo kernel {};
    ASSERT_EQ(sysinfo(&kernel), 0);

    // sysinfo counts in units of mem_unit bytes; the cast comes before the multiplication so the
    // product is computed in 64 bits.
    EXPECT_EQ(mem.total, static_cast<sigar_uint64_t>(kernel.totalram) * kernel.mem_unit);
    EXPECT_EQ(swap.total, static_cast<sigar_uint64_t>(kernel.totalswap) * kernel.mem_unit);
    // actual_used/actual_free is the available-memory split and used/free the raw one; each pair
    // must cover the total exactly.
    EXPECT_EQ(mem.actual_used + mem.actual_free, mem.total);
    EXPECT_EQ(mem.used + mem.free, mem.total);
    EXPECT_LE(mem.free, mem.actual_free) << "available memory includes free memory";
    // The percentage comes from actual_used, not used: 6 GiB used of 8 GiB gives 75.0.
    EXPECT_DOUBLE_EQ(mem.used_percent, static_cast<double>(mem.actual_used) * 100.0 / static_cast<double>(mem.total));
    EXPECT_EQ(swap.used + swap.free, swap.total);
}

TEST_F(LinuxHost, CpuCountersNeverDecreaseAndTotalIsTheirSum) {
    // Each sample is taken once the counters have moved on from the one
    // before, which a clock tick of any busy or idle processor does.
    std::vector<sigar_cpu_t> samples(3);
    // The first sample; every later one is taken by the loop below.
    ASSERT_EQ(sigar_cpu_get(sigar_, &samples[0]), 0);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Reads again every 10 ms until total differs from the previous sample or 60 s pass; after
        // a timeout the sample equals the one before and the check after the loops fails.
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(sigar_cpu_get(sigar_, &samples[i]), 0);
        } while (samples[i].total == samples[i - 1].total && std::chrono::steady_clock::now() < deadline);
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const sigar_cpu_t& s = samples[i];
        // total must be exactly the sum of the eight parts, with no part left out or counted
        // twice.
        EXPECT_EQ(s.total, s.user + s.sys + s.nice + s.idle + s.wait + s.irq + s.soft_irq + s.stolen);
        if (i > 0) {
            const sigar_cpu_t& p = samples[i - 1];
            EXPECT_GE(s.user, p.user);
            EXPECT_GE(s.sys, p.sys);
            EXPECT_GE(s.idle, p.idle);
            EXPECT_GE(s.total, p.total);
        }
    }
    // Every sample waited for total to change, so the last exceeds the first unless a wait timed
    // out.
    EXPECT_GT(samples.back().total, samples.front().total) << "no stale cached sample";
    sigar_cpu_perc_t perc;
    // The percentages are fractions of the time between the two samples, so combined plus idle may
    // not exceed 1, with 1e-9 left for rounding.
    ASSERT_EQ(sigar_cpu_perc_calculate(&samples.front(), &samples.back(), &perc), 0);
    EXPECT_GE(perc.combined, 0.0);
    EXPECT_LE(perc.combined + perc.idle, 1.0 + 1e-9);
}

TEST_F(LinuxHost, OneProcessorEntryPerOnlineProcessor) {
    sigar_cpu_info_list_t list;
    ASSERT_EQ(sigar_cpu_info_list_get(sigar_, &list), 0);
    // sysconf's count of online processors; the list must hold exactly that many entries.
    EXPECT_EQ(list.number, static_cast<unsigned long>(sysconf(_SC_NPROCESSORS_ONLN)));
    ASSERT_GT(list.number, 0u);
#if defined(__x86_64__)
    EXPECT_STRNE(list.data[0].vendor, "");
    EXPECT_STRNE(list.data[0].model, "");
    EXPECT_GT(list.data[0].mhz, 0);
#endif
    sigar_cpu_info_list_destroy(sigar_, &list);
}

// What the host's kernel says the rated clock of a processor is: cpufreq's
// base clock, else /proc/cpuinfo's "cpu MHz" of the first processor.
int expectedMhz(int processor, int firstProcessorMhz) {
    // base_frequency holds kHz, so 2400000 yields 2400; when the file is missing or holds no
    // number the extraction fails and the cpuinfo clock is used.
    std::ifstream base("/sys/devices/system/cpu/cpu" + std::to_string(processor) + "/cpufreq/base_frequency");
    long kiloHertz = 0;
    if (base >> kiloHertz) {
        return static_cast<int>(kiloHertz / 1000);
    }
    return firstProcessorMhz;
}

// Reads only the first "cpu MHz" line, parses the text after its colon and rounds half up, so "cpu
// MHz : 2399.6" gives 2400; with no such line it returns 0.
int firstProcessorCpuinfoMhz() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            const double mhz = std::strtod(line.substr(line.find(':') + 1).c_str(), nullptr);
            return static_cast<int>(mhz + 0.5);
        }
    }
    return 0;
}

TEST_F(LinuxHost, ProcessorClockIsTheRatedClock) {
    sigar_cpu_info_list_t list;
    ASSERT_EQ(sigar_cpu_info_list_get(sigar_, &list), 0);
    const int firstMhz = firstProcessorCpuinfoMhz();
    // Each processor is compared with its own cpufreq base clock where one is published, else with
    // the first processor's cpuinfo clock.
    for (unsigned long i = 0; i < list.number; ++i) {
        EXPECT_EQ(list.data[i].mhz, expectedMhz(static_cast<int>(i), firstMhz)) << "processor " << i;
    }
    sigar_cpu_info_list_destroy(sigar_, &list);
}

// Run under TSan/ASan, this shows that concurrent callers of one handle are safe.
TEST_F(LinuxHost, ConcurrentCallersShareOneHandle) {
    std::vector<std::thread> callers;
    // Three threads each call a different group of queries 20 times on the same handle; results
    // are not checked, only that the calls can run side by side.
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([this, t] {
            for (int i = 0; i < 20; ++i) {
                if (t == 0) {
                    sigar_proc_list_t list;
                    if (sigar_proc_list_get(sigar_, &list) == 0 && list.number > 0) {
                        sigar_proc_cpu_t cpu;
                        sigar_proc_cpu_get(sigar_, list.data[0], &cpu);
                    }
                    // Destroyed whatever the get returned.
                    sigar_proc_list_destroy(sigar_, &list);
                } else if (t == 1) {
                    sigar_mem_t mem;
                    sigar_mem_get(sigar_, &mem);
                    sigar_cpu_t cpu;
                    sigar_cpu_get(sigar_, &cpu);
                } else {
                    sigar_net_interface_stat_t stat;
                    sigar_net_interface_stat_get(sigar_, "lo", &stat);
                    sigar_sys_info_t info;
                    sigar_sys_info_get(sigar_, &info);
                }
            }
        });
    }
    // Every thread is joined before TearDown closes the handle, so none uses it after the close.
    for (std::thread& caller : callers) {
        caller.join();
    }
}

}  // namespace
