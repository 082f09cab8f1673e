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

AdaptiveSpin make_spin() { return AdaptiveSpin({kIdle, kSpin, kCloseGap}); }

constexpr long kClose = 20;     // a reply's turnaround
constexpr long kWaiting = -30;  // the datagram arrived before the wait began
constexpr long kFar = 1000;     // a manager's pause
constexpr long kEdge = 50;      // exactly the close gap: not close

constexpr int kSettle = AdaptiveSpin::kLongGapsToSettle;
constexpr int kFlow = AdaptiveSpin::kCloseGapsToFlow;

struct FlowCase {
  const char* name;
  std::vector<long> gaps_us;  // the leader's gaps, in order
  bool far_apart_after;
};

std::vector<long> repeat(int n, long gap) { return std::vector<long>(static_cast<std::size_t>(n), gap); }

std::vector<long> operator+(std::vector<long> a, const std::vector<long>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<FlowCase> flow_cases() {
  const std::vector<long> flowing = repeat(kFlow, kClose);
  return {
      {"AFreshSpinIsFarApart", {}, true},
      {"CloseGapsInARowStartTheFlow", flowing, false},
      {"DatagramsAlreadyWaitingStartTheFlow", repeat(kFlow, kWaiting), false},
      {"OneCloseGapAloneStartsNothing", repeat(kFlow - 1, kClose) + std::vector<long>{kFar, kClose}, true},
      {"AGapOfExactlyTheCloseGapIsNotClose", repeat(kFlow, kEdge), true},
      {"LongGapsInARowEndTheFlow", flowing + repeat(kSettle, kFar), true},
      {"OneLongGapFewerKeepsTheFlow", flowing + repeat(kSettle - 1, kFar), false},
      {"ACloseGapAmongLongOnesKeepsTheFlow",
       flowing + repeat(kSettle - 1, kFar) + std::vector<long>{kClose} + repeat(kSettle - 1, kFar), false},
      {"TheFlowStartsAgainAfterSettling", flowing + repeat(kSettle, kFar) + flowing, false},
  };
}

class AdaptiveSpinTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(AdaptiveSpinTest, TheLeadersGapsDecideTheState) {
  AdaptiveSpin spin = make_spin();
  for (long gap : GetParam().gaps_us) spin.waited(microseconds(gap));
  const bool far_apart = GetParam().far_apart_after;
  EXPECT_EQ(far_apart, spin.far_apart());
  EXPECT_EQ(far_apart ? kIdle : kSpin, spin.window());
}

INSTANTIATE_TEST_SUITE_P(Gaps, AdaptiveSpinTest, ::testing::ValuesIn(flow_cases()),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

// A manager polling with pauses never makes the threads spin, however long
// it polls: the arrival gap shows every pause, slept through or not.
TEST(AdaptiveSpinPacedTest, PausedPollingNeverSpins) {
  AdaptiveSpin spin = make_spin();
  for (int request = 0; request < 10000; ++request) {
    ASSERT_EQ(kIdle, spin.window()) << request;
    spin.waited(microseconds(kFar));
  }
}

}  // namespace
}  // namespace Agentpp
