#include "agent_framework/spin_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace Agentpp {
namespace {

using std::chrono::microseconds;

constexpr microseconds kIdle(0);
constexpr microseconds kSpin(250);
constexpr microseconds kCloseGap(50);
constexpr microseconds kFarGap(1000);

AdaptiveSpin make_spin() { return AdaptiveSpin({kIdle, kSpin, kCloseGap}); }

// Runs settled waits with far gaps up to the first probe.
void run_to_probe(AdaptiveSpin& spin) {
  while (spin.window() != kSpin) spin.waited(kFarGap);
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

// Each case starts flowing: a probe whose first wait ended with a close gap.
TEST_P(AdaptiveSpinTest, WindowsFollowTheLeadersGapsOnceFlowing) {
  AdaptiveSpin spin = make_spin();
  run_to_probe(spin);
  spin.waited(microseconds(10));
  ASSERT_EQ(kSpin, spin.follower_window());
  int step = 0;
  for (const Step& s : GetParam().steps) {
    spin.waited(microseconds(s.gap_us));
    EXPECT_EQ(s.follower, spin.follower_window()) << "step " << step;
    EXPECT_EQ(s.leader, spin.window()) << "step " << step;
    ++step;
  }
}

// n steps of the same gap and windows.
std::vector<Step> repeat(int n, const Step& step) { return std::vector<Step>(static_cast<std::size_t>(n), step); }

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr int kSettle = AdaptiveSpin::kLongWaitsToSettle;

std::vector<FlowCase> flow_cases() {
  const Step still_spinning{400, kSpin, kSpin};
  const Step settled{400, kIdle, kIdle};
  return {
      {"CloseGapsKeepSpinning", {{10, kSpin, kSpin}, {49, kSpin, kSpin}}},
      {"LongGapsInARowSettle",
       std::vector<Step>{{50, kSpin, kSpin}} + repeat(kSettle - 2, still_spinning) + repeat(2, settled)},
      {"ACloseGapBetweenLongOnesKeepsTheFlow",
       repeat(kSettle - 1, still_spinning) + std::vector<Step>{{20, kSpin, kSpin}} +
           repeat(kSettle - 1, still_spinning)},
      // Settled, a close gap between sleeps proves nothing: spinning may
      // slow the exchange down.
      {"SettledACloseGapWithoutAProbeStartsNothing",
       repeat(kSettle - 1, still_spinning) + repeat(1, settled) + repeat(2, Step{10, kIdle, kIdle})},
  };
}

INSTANTIATE_TEST_SUITE_P(Gaps, AdaptiveSpinTest, ::testing::ValuesIn(flow_cases()),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

TEST(AdaptiveSpinProbeTest, AFreshSpinOnlyLooksOnce) {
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
    if (window == kSpin) {
      probes.push_back(static_cast<int>(wait));
      EXPECT_EQ(kSpin, spin.follower_window());
    } else {
      EXPECT_EQ(kIdle, window);
      EXPECT_EQ(kIdle, spin.follower_window());
    }
    spin.waited(kFarGap);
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

// The first waits of a probe are often long (a sleeping worker is woken,
// the manager's processor is slow to wake): any close gap in it starts the
// flow, and the flow lasts past the probe's length.
TEST(AdaptiveSpinProbeTest, ACloseGapLateInAProbeStartsTheFlow) {
  AdaptiveSpin spin = make_spin();
  run_to_probe(spin);
  for (int wait = 1; wait < AdaptiveSpin::kProbeWaits; ++wait) {
    spin.waited(kFarGap);
    ASSERT_EQ(kSpin, spin.window()) << wait;
  }
  spin.waited(microseconds(30));
  for (int wait = 0; wait < 2 * AdaptiveSpin::kProbeWaits; ++wait) {
    EXPECT_EQ(kSpin, spin.window()) << wait;
    EXPECT_EQ(kSpin, spin.follower_window()) << wait;
    spin.waited(microseconds(30));
  }
}

}  // namespace
}  // namespace Agentpp
