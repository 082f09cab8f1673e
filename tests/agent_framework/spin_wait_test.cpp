#include "agent_framework/spin_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace Agentpp {
namespace {

using std::chrono::microseconds;

constexpr microseconds kIdle(0);
constexpr microseconds kFlowing(50);
constexpr microseconds kProbe(250);

AdaptiveSpin make_spin() { return AdaptiveSpin({kIdle, kFlowing, kProbe}); }

// Runs the settled waits up to the first probe and ends it with a short gap.
void start_flowing(AdaptiveSpin& spin) {
  while (spin.window() != kProbe) spin.waited(microseconds(1000));
  spin.waited(microseconds(10));
}

// Each step: the gap the leader waited, then the windows the leader and a
// follower get for the next wait.
struct Step {
  long gap_us;
  microseconds leader;
  microseconds follower;
};

struct FlowCase {
  const char* name;
  std::vector<Step> steps;
};

class AdaptiveSpinTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(AdaptiveSpinTest, WindowsFollowTheLeadersGapsOnceFlowing) {
  AdaptiveSpin spin = make_spin();
  start_flowing(spin);
  ASSERT_EQ(kFlowing, spin.follower_window());
  int step = 0;
  for (const Step& s : GetParam().steps) {
    spin.waited(microseconds(s.gap_us));
    EXPECT_EQ(s.follower, spin.follower_window()) << "step " << step;
    EXPECT_EQ(s.leader, spin.window()) << "step " << step;
    ++step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, AdaptiveSpinTest,
    ::testing::Values(
        FlowCase{"ShortGapsKeepTheFlow", {{10, kFlowing, kFlowing}, {49, kFlowing, kFlowing}}},
        FlowCase{"LongGapsProbeThenSettle",
                 {{50, kProbe, kProbe}, {400, kProbe, kProbe}, {400, kIdle, kIdle}, {400, kIdle, kIdle}}},
        FlowCase{"AShortGapAfterLongOnesResumesTheFlow",
                 {{90, kProbe, kProbe}, {200, kProbe, kProbe}, {20, kFlowing, kFlowing}}},
        // Settled, a short gap between sleeps proves nothing: spinning may
        // slow the exchange down.
        FlowCase{"SettledAShortGapWithoutAProbeStartsNothing",
                 {{400, kProbe, kProbe},
                  {400, kProbe, kProbe},
                  {400, kIdle, kIdle},
                  {10, kIdle, kIdle},
                  {10, kIdle, kIdle}}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

TEST(AdaptiveSpinProbeTest, AFreshSpinOnlyLooksBriefly) {
  AdaptiveSpin spin = make_spin();
  EXPECT_EQ(kIdle, spin.follower_window());
  EXPECT_EQ(kIdle, spin.window());
}

// Far-apart requests: only every kProbeEvery-th wait spins, for kProbeWaits
// waits, with the followers spinning along.
TEST(AdaptiveSpinProbeTest, SettledWaitsProbeEveryNthWaitForAFewWaits) {
  AdaptiveSpin spin = make_spin();
  std::vector<int> probes;
  for (unsigned wait = 1; wait <= 2 * AdaptiveSpin::kProbeEvery + 2 * AdaptiveSpin::kProbeWaits; ++wait) {
    const microseconds window = spin.window();
    if (window == kProbe) {
      probes.push_back(static_cast<int>(wait));
      EXPECT_EQ(kProbe, spin.follower_window());
    } else {
      EXPECT_EQ(kIdle, window);
      EXPECT_EQ(kIdle, spin.follower_window());
    }
    spin.waited(microseconds(1000));
  }
  // A probe's first wait is the kProbeEvery-th counted one; its other waits
  // are not counted.
  const int first = AdaptiveSpin::kProbeEvery;
  const int second = first + (AdaptiveSpin::kProbeWaits - 1) + AdaptiveSpin::kProbeEvery;
  std::vector<int> expected;
  for (int start : {first, second}) {
    for (int i = 0; i < AdaptiveSpin::kProbeWaits; ++i) expected.push_back(start + i);
  }
  EXPECT_EQ(expected, probes);
}

TEST(AdaptiveSpinProbeTest, AProbeThatCatchesAShortGapStartsTheFlow) {
  AdaptiveSpin spin = make_spin();
  for (unsigned wait = 1; wait < AdaptiveSpin::kProbeEvery; ++wait) {
    ASSERT_EQ(kIdle, spin.window());
    spin.waited(microseconds(1000));
  }
  ASSERT_EQ(kProbe, spin.window());
  spin.waited(microseconds(1000));  // the first probe wait woke a worker
  ASSERT_EQ(kProbe, spin.window());
  spin.waited(microseconds(30));
  EXPECT_EQ(kFlowing, spin.window());
  EXPECT_EQ(kFlowing, spin.follower_window());
}

}  // namespace
}  // namespace Agentpp
