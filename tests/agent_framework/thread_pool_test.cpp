#include "agent_framework/thread_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "agent_framework/spin_wait.h"
#include "platform/thread_placement.h"

namespace Agentpp {
namespace {

AdaptiveSpin far_apart_flow() {
  return AdaptiveSpin({std::chrono::microseconds(0), std::chrono::microseconds(250),
                       std::chrono::microseconds(50)});
}

// Runs task on the pool and waits until it has run.
template <typename Task>
void run_and_wait(ThreadPool& pool, Task task) {
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  pool.execute([&] {
    task();
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    done_signal.notify_one();
  });
  std::unique_lock<std::mutex> guard(lock);
  ASSERT_TRUE(done_signal.wait_for(guard, std::chrono::seconds(30), [&] { return done; }));
}

// The processors the calling thread can be kept on, in order.
std::vector<int> processors_open_to(platform::ThreadPlacement& placement) {
  std::vector<int> open;
  const int count = static_cast<int>(std::thread::hardware_concurrency());
  for (int processor = 0; processor < count; ++processor) {
    if (placement.keepOn(processor)) open.push_back(processor);
  }
  placement.restore();
  return open;
}

// While requests are far apart, every task runs on the processor of the
// hand-over that gave it, also after the hand-over moves.
TEST(ThreadPoolPlacementTest, FarApartEveryTaskRunsOnTheHandOversProcessor) {
  std::thread hand_over([] {
    platform::ThreadPlacement placement = platform::ThreadPlacement::ofCallingThread();
    ASSERT_TRUE(placement.known());
    const std::vector<int> open = processors_open_to(placement);
    ASSERT_FALSE(open.empty());
    AdaptiveSpin flow = far_apart_flow();
    ThreadPool pool(2, flow);
    for (int processor : {open.front(), open.back(), open.front()}) {
      ASSERT_TRUE(placement.keepOn(processor));
      for (int task = 0; task < 4; ++task) {
        int ran_on = -1;
        run_and_wait(pool, [&] { ran_on = platform::currentProcessor(); });
        EXPECT_EQ(processor, ran_on) << "task " << task;
      }
    }
    placement.restore();
  });
  hand_over.join();
}

}  // namespace
}  // namespace Agentpp
