// The object lock: recursion reported without blocking, one release frees
// it, foreign and spare releases reported and ignored.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent_framework/thread_manager.h"
#include "mib_fixture.h"

namespace {

using namespace hp_test;

bool taken_elsewhere(ThreadManager& lock) {
  bool taken = false;
  std::thread other([&] {
    taken = lock.try_synch();
    if (taken) lock.end_synch();
  });
  other.join();
  return taken;
}

TEST(ThreadManagerTest, SecondTakeByTheHolderIsReportedAndOneReleaseFreesIt) {
  LogCapture log;
  ThreadManager lock;
  lock.start_synch();
  lock.start_synch();  // must not block
  EXPECT_EQ(log.count(WARNING_LOG | 1, "recursive locking"), 1);
  EXPECT_FALSE(taken_elsewhere(lock));
  lock.end_synch();
  EXPECT_TRUE(taken_elsewhere(lock));
  EXPECT_FALSE(lock.is_held_by_caller());
}

TEST(ThreadManagerTest, ReleaseByAnotherThreadOrOfAFreeLockIsReportedAndIgnored) {
  LogCapture log;
  ThreadManager lock;
  lock.end_synch();
  EXPECT_EQ(log.count(WARNING_LOG | 1, "free lock"), 1);
  lock.start_synch();
  std::thread other([&] { lock.end_synch(); });
  other.join();
  EXPECT_EQ(log.count(WARNING_LOG | 1, "not holding"), 1);
  EXPECT_TRUE(lock.is_held_by_caller());
  EXPECT_FALSE(taken_elsewhere(lock));
  lock.end_synch();
}

TEST(ThreadManagerTest, WaiterGetsTheLockWhenTheHolderReleasesIt) {
  ThreadManager lock;
  std::atomic<bool> acquired{false};
  lock.start_synch();
  std::thread waiter([&] {
    ThreadSynchronize hold(lock);
    acquired = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  lock.end_synch();
  waiter.join();
  EXPECT_TRUE(acquired);
}

}  // namespace
