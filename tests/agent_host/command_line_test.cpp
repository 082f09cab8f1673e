#include "agent_host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* USAGE_TEXT =
    "Usage:\n"
    "  -r \t Register as system service. \n"
    "  -u \t Unregister system service. \n"
    "  -s \t Run as system service. \n";

int runWith(std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string program = "hostprobe";
  argv.push_back(program.data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return runCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(CommandLine, UsageIsTheFourLinesExactly) {
  testing::internal::CaptureStdout();
  printUsage();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), USAGE_TEXT);
}

// Only the exact, case-sensitive options count, and only alone.
TEST(CommandLine, EveryOtherArgumentListGetsTheUsageAndExitCode1) {
  const std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"-R"}, {"--r"}, {"r"}, {""}, {"-r", "extra"}, {"-s", "-s"}, {"-u", "-r"}};
  for (const auto& args : cases) {
    testing::internal::CaptureStdout();
    const int nExit = runWith(args);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), USAGE_TEXT) << args.front();
    EXPECT_EQ(nExit, 1) << args.front();
  }
}

}  // namespace

namespace {

// The three service options reach the service manager; here none is
// installed, so each fails with its own message and exit code 1.
TEST(CommandLine, TheServiceOptionsGoToTheServiceManager) {
  const std::pair<std::string, std::string> cases[] = {
      {"-r", "OpenSCManager() failed. Need administrator rights.\n"},
      {"-u", "OpenSCManager() failed. Need administrator rights.\n"},
      {"-s", "StartServiceCtrlDispatcher() failed.\nMay not be started by Service Manager.\n"}};
  for (const auto& [option, output] : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(runWith({option}), 1) << option;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), output) << option;
  }
}

}  // namespace
