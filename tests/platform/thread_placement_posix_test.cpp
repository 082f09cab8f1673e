#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/thread_placement.h"

namespace platform {
namespace {

struct PolicyCase {
  const char* name;
  int started;  // the thread's policy before its placement is captured
  int kept;     // its policy while kept on a processor
};

class ThreadPlacementPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

// Only the usual policy turns to batch while kept; a policy the
// administrator chose stays. Restoring gives back the policy and processors.
TEST_P(ThreadPlacementPolicyTest, KeepingAndRestoringTheThread) {
  std::thread thread([] {
    const sched_param none{};
    ASSERT_EQ(0, sched_setscheduler(0, GetParam().started, &none));
    cpu_set_t started{};
    ASSERT_EQ(0, sched_getaffinity(0, sizeof started, &started));
    ThreadPlacement placement = ThreadPlacement::ofCallingThread();

    ASSERT_TRUE(placement.keepOn(sched_getcpu()));
    cpu_set_t kept{};
    ASSERT_EQ(0, sched_getaffinity(0, sizeof kept, &kept));
    EXPECT_EQ(1, CPU_COUNT(&kept));
    EXPECT_EQ(GetParam().kept, sched_getscheduler(0));

    ASSERT_TRUE(placement.restore());
    cpu_set_t restored{};
    ASSERT_EQ(0, sched_getaffinity(0, sizeof restored, &restored));
    EXPECT_TRUE(CPU_EQUAL(&started, &restored));
    EXPECT_EQ(GetParam().started, sched_getscheduler(0));
  });
  thread.join();
}

INSTANTIATE_TEST_SUITE_P(Policies, ThreadPlacementPolicyTest,
                         ::testing::Values(PolicyCase{"Usual", SCHED_OTHER, SCHED_BATCH},
                                           PolicyCase{"Batch", SCHED_BATCH, SCHED_BATCH},
                                           PolicyCase{"Idle", SCHED_IDLE, SCHED_IDLE}),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
