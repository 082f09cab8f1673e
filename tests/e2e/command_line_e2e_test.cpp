#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "agent_sandbox.h"

namespace e2e {
namespace {

constexpr const char* USAGE_TEXT =
    "Usage:\n"
    "  -r \t Register as system service. \n"
    "  -u \t Unregister system service. \n"
    "  -s \t Run as system service. \n";

// Anything but no argument or one service option prints the usage text and
// does nothing else.
TEST(CommandLineE2e, EveryOtherArgumentListPrintsTheUsageAndExitsWith1) {
  AgentSandbox sandbox;
  const std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"-R"}, {"--r"}, {"-"}, {""}, {"-r", "extra"}, {"a", "b", "c"}, {"-s", "-u"}};
  for (const auto& args : cases) {
    std::vector<std::string> argv{sandbox.binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult result = runProgram(argv, sandbox.root(), std::chrono::seconds(10));
    EXPECT_EQ(result.output, USAGE_TEXT) << args.front();
    EXPECT_TRUE(result.status.exited) << args.front();
    EXPECT_EQ(result.status.code, 1) << args.front();
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.binDir() + "/hostprobe.log"));
}

}  // namespace
}  // namespace e2e
