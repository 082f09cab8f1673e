#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent_framework/spin_wait.h"
#include "agent_framework/thread_pool.h"
#include "platform/thread_placement.h"

namespace Agentpp {
namespace {

struct Seen {
  cpu_set_t processors{};
  int policy = -1;
};

// Where the worker that runs it may run, and how it is scheduled.
Seen run_and_look(ThreadPool& pool) {
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  Seen seen;
  pool.execute([&] {
    sched_getaffinity(0, sizeof seen.processors, &seen.processors);
    seen.policy = sched_getscheduler(0);
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    done_signal.notify_one();
  });
  std::unique_lock<std::mutex> guard(lock);
  EXPECT_TRUE(done_signal.wait_for(guard, std::chrono::seconds(30), [&] { return done; }));
  return seen;
}

// Far apart, the worker is a batch thread on the hand-over's one processor;
// once requests flow it has its processors and policy back.
TEST(ThreadPoolPlacementPosixTest, TheWorkerIsKeptWhileFarApartAndFreedOnceRequestsFlow) {
  std::thread hand_over([] {
    cpu_set_t started{};
    ASSERT_EQ(0, sched_getaffinity(0, sizeof started, &started));
    AdaptiveSpin flow({std::chrono::microseconds(0), std::chrono::microseconds(250),
                       std::chrono::microseconds(50)});
    ThreadPool pool(1, flow);
    platform::ThreadPlacement placement = platform::ThreadPlacement::ofCallingThread();
    const int here = sched_getcpu();
    ASSERT_TRUE(placement.keepOn(here));

    const Seen kept = run_and_look(pool);
    EXPECT_EQ(1, CPU_COUNT(&kept.processors));
    EXPECT_TRUE(CPU_ISSET(here, &kept.processors));
    EXPECT_EQ(SCHED_BATCH, kept.policy);

    for (int gap = 0; gap < AdaptiveSpin::kCloseGapsToFlow; ++gap) flow.waited(std::chrono::microseconds(0));
    const Seen freed = run_and_look(pool);
    EXPECT_TRUE(CPU_EQUAL(&started, &freed.processors));
    EXPECT_EQ(SCHED_OTHER, freed.policy);
    placement.restore();
  });
  hand_over.join();
}

}  // namespace
}  // namespace Agentpp
