#include "sysinfo/proc_cpu_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hp::sysinfo::ProcCpuCache;

constexpr std::uint64_t kMs = 1000000;  // ns

struct Query {
    sigar_pid_t pid;
    std::uint64_t startStamp;
    std::uint64_t cpuMs;
    std::uint64_t atNs;
    double share;
};

TEST(ProcCpuCache, ShareBetweenSuccessiveQueriesOfTheSameProcess) {
    const std::vector<Query> queries = {
        {7, 100, 50, 1000 * kMs, 0.0},    // first sighting
        {7, 100, 300, 1500 * kMs, 0.5},   // 250 ms of CPU in 500 ms
        {7, 100, 300, 1500 * kMs, 0.0},   // no time passed
        {7, 100, 2300, 2500 * kMs, 2.0},  // two cores busy: may exceed 1
        {7, 900, 10, 3000 * kMs, 0.0},    // pid reused by a new process
        {7, 900, 110, 3100 * kMs, 1.0},
        {8, 5, 0, 3100 * kMs, 0.0},
    };
    ProcCpuCache cache;
    for (const Query& q : queries) {
        EXPECT_DOUBLE_EQ(cache.share(q.pid, q.startStamp, q.cpuMs, q.atNs), q.share)
            << "pid " << q.pid << " at " << q.atNs / kMs << " ms";
    }
}

TEST(ProcCpuCache, KeepOnlyForgetsProcessesMissingFromTheList) {
    ProcCpuCache cache;
    for (sigar_pid_t pid : {1, 2, 3, 4}) {
        cache.share(pid, 1, 0, kMs);
    }
    const sigar_pid_t listed[] = {4, 2};
    cache.keepOnly(listed, 2);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_DOUBLE_EQ(cache.share(1, 1, 100, 101 * kMs), 0.0) << "forgotten: a first sighting again";
    EXPECT_DOUBLE_EQ(cache.share(2, 1, 100, 101 * kMs), 1.0) << "kept: measured against the old sample";
}

}  // namespace
