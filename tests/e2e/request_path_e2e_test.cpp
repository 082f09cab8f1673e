// The request path's threads spin only while requests follow closely: once a
// manager stops asking, every thread of the agent goes to sleep.
#include <dirent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* PROCESS_TABLE = "1.3.6.1.4.1.60000.6.7";
constexpr int kSamplesPerRound = 50;
// A spinning thread is runnable in every sample; a sleeping one only while
// it serves a tick's refresh, a small part of any half second.
constexpr double kMostRunnableShare = 0.3;

// The state letter of each thread of pid, by thread id.
std::map<std::string, char> threadStates(pid_t pid) {
  std::map<std::string, char> states;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return states;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string line = readFile(tasks + "/" + entry->d_name + "/stat");
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size()) states[entry->d_name] = line[close + 2];
  }
  closedir(dir);
  return states;
}

// Whether, over one round of samples, no thread was runnable in more than
// kMostRunnableShare of them.
bool allThreadsMostlyAsleep(pid_t pid) {
  std::map<std::string, int> runnable;
  for (int i = 0; i < kSamplesPerRound; ++i) {
    for (const auto& [tid, state] : threadStates(pid)) runnable[tid] += state == 'R' ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (runnable.empty()) return false;
  for (const auto& [tid, count] : runnable) {
    if (count > kMostRunnableShare * kSamplesPerRound) return false;
  }
  return true;
}

TEST(RequestPathE2e, EveryThreadSleepsOnceRequestsStop) {
  AgentConfig config;
  AgentSandbox sandbox;
  ASSERT_TRUE(startAgent(sandbox, config));

  // Closely following requests from several managers at once.
  SnmpTools tools(config.port);
  std::vector<std::future<RunResult>> walks;
  for (int i = 0; i < 4; ++i) {
    walks.push_back(std::async(std::launch::async, [&tools, &config] {
      return tools.run("snmpbulkwalk", community("2c", config.community), {PROCESS_TABLE}, 10);
    }));
  }
  for (auto& walk : walks) {
    const RunResult result = walk.get();
    ASSERT_EQ(result.status.code, 0) << result.output;
  }

  EXPECT_TRUE(waitFor([&sandbox] { return allThreadsMostlyAsleep(sandbox.pid()); }, std::chrono::seconds(30)));
  EXPECT_TRUE(sandbox.running());
}

}  // namespace
}  // namespace e2e
