#include "platform/thread_placement.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform {
namespace {

// Runs body on a thread of its own, so that the test's thread keeps its
// processors whatever body does.
template <typename Body>
void on_own_thread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(ThreadPlacementTest, AKeptThreadRunsOnItsProcessorUntilRestored) {
  on_own_thread([] {
    ThreadPlacement placement = ThreadPlacement::ofCallingThread();
    ASSERT_TRUE(placement.known());
    const int count = static_cast<int>(std::thread::hardware_concurrency());
    std::vector<int> kept;
    for (int processor = 0; processor < count; ++processor) {
      if (!placement.keepOn(processor)) continue;
      kept.push_back(processor);
      EXPECT_EQ(processor, currentProcessor());
    }
    // The processor the thread runs on is always open to it.
    EXPECT_FALSE(kept.empty());
    EXPECT_TRUE(placement.restore());
    EXPECT_TRUE(placement.restore()) << "restoring twice is harmless";
  });
}

TEST(ThreadPlacementTest, AProcessorThatDoesNotExistIsRefused) {
  on_own_thread([] {
    ThreadPlacement placement = ThreadPlacement::ofCallingThread();
    const int here = currentProcessor();
    EXPECT_FALSE(placement.keepOn(-1));
    EXPECT_FALSE(placement.keepOn(1 << 20));
    EXPECT_TRUE(placement.keepOn(here));
    EXPECT_TRUE(placement.restore());
  });
}

TEST(ThreadPlacementTest, AnEmptyPlacementRefusesEverything) {
  ThreadPlacement empty;
  EXPECT_FALSE(empty.known());
  EXPECT_FALSE(empty.keepOn(0));
  EXPECT_FALSE(empty.restore());
}

TEST(ThreadPlacementTest, AMovedPlacementStillWorks) {
  on_own_thread([] {
    ThreadPlacement first = ThreadPlacement::ofCallingThread();
    ThreadPlacement second(std::move(first));
    EXPECT_TRUE(second.keepOn(currentProcessor()));
    EXPECT_TRUE(second.restore());
    first = std::move(second);
    EXPECT_TRUE(first.restore());
  });
}

}  // namespace
}  // namespace platform
