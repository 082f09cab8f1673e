// The console stop handler within one process, on every platform: the
// runtime calls it once per signal and then goes back to the default action.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/console_signals.h"

namespace platform {
namespace {

std::vector<int> g_caught;

void recordSigno(int nSigno) { g_caught.push_back(nSigno); }

TEST(ConsoleStopHandler, EachSignalIsCaughtOnceThenGoesBackToTheDefault) {
  g_caught.clear();
  ASSERT_TRUE(installConsoleStopHandler(recordSigno));
  for (int nSigno : kConsoleStopSignals) {
    ASSERT_EQ(std::raise(nSigno), 0);
    // A second signal of the kind would now end the process.
    EXPECT_EQ(std::signal(nSigno, SIG_DFL), SIG_DFL) << nSigno;
  }
  EXPECT_EQ(g_caught, std::vector<int>(std::begin(kConsoleStopSignals), std::end(kConsoleStopSignals)));
}

TEST(ConsoleStopHandler, TheNoticeGoesToStandardOutput) {
  ::testing::internal::CaptureStdout();
  writeSignalNotice(SIGBREAK);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nhandleSigno(): nSigno == " + std::to_string(SIGBREAK) + " \n");
}

}  // namespace
}  // namespace platform
