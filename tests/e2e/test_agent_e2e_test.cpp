// The framework's test agent as a program of its own, queried from outside
// with Net-SNMP's tools. By default the program of this build; the Windows
// stage points HOSTPROBE_TEST_AGENT at the Windows build run under Wine
// (the command and its leading words, separated by spaces).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../agent_framework/tool_outcomes.h"
#include "e2e_support.h"
#include "snmp/udp_socket.h"

namespace {

using namespace std::chrono_literals;

// Wine may start a program slowly on a loaded machine; tools retry instead of
// giving up after one second.
constexpr auto kStartTimeout = 120s;
// Net-SNMP's options for every tool run here: a two-second timeout and two retries, so a request
// gets three tries in all.
const char* const kToolTiming = "-r 2 -t 2";

// Splits the configured command on whitespace, so no word of it can itself hold a space. When the
// variable is unset or empty, the test agent of this build is used. The port is always appended as
// the last argument: "wine /b/test_agent.exe" with port 16100 gives {"wine", "/b/test_agent.exe",
// "16100"}.
std::vector<std::string> agentCommand(int port) {
  std::vector<std::string> words;
  const char* configured = std::getenv("HOSTPROBE_TEST_AGENT");
  std::istringstream command(configured != nullptr && *configured != '\0'
                                 ? configured
                                 : HOSTPROBE_BINARY_DIR "/tests/agent_framework/test_agent");
  for (std::string word; command >> word;) words.push_back(word);
  words.push_back(std::to_string(port));
  return words;
}

// One run of the agent program with its output in a file.
class AgentProgram {
 public:
  // dir_ is declared before outputPath_, so the temporary folder exists before the path is built
  // from it. Standard output and standard error go to the same file.
  explicit AgentProgram(int port) : outputPath_(dir_.path() + "/output") {
    child_.start(agentCommand(port), dir_.path(), outputPath_, outputPath_);
  }

  std::string output() const { return e2e::readFile(outputPath_); }
  // The wait also ends early when the program exits. The text is then searched for again, so a
  // program that ended without printing it yields false.
  bool waitForOutput(const std::string& text) {
    return e2e::waitFor([&] { return output().find(text) != std::string::npos || !child_.running(); },
                        kStartTimeout) &&
           output().find(text) != std::string::npos;
  }
  bool running() { return child_.running(); }
  // SIGINT asks for an orderly stop; the caller checks the exit status.
  e2e::ExitStatus stop() {
    child_.sendSignal(SIGINT);
    return child_.wait(60s);
  }
  e2e::ExitStatus wait() { return child_.wait(kStartTimeout); }

 private:
  e2e::TempDir dir_;
  std::string outputPath_;
  e2e::ChildProcess child_;
};

class TestAgentProgramE2e : public ::testing::Test {
 protected:
  // One agent on one free port serves every test of the suite. Its "listening on <port>" line is
  // the sign that the bind succeeded.
  static void SetUpTestSuite() {
    port = e2e::freeUdpPort();
    agent = new AgentProgram(port);
    ASSERT_TRUE(agent->waitForOutput("listening on " + std::to_string(port))) << agent->output();
  }
  // The agent must still be running after all the tests, and it must leave with code 0 on SIGINT.
  static void TearDownTestSuite() {
    const e2e::ExitStatus status = agent->stop();
    EXPECT_TRUE(status.exited && status.code == 0) << agent->output();
    delete agent;
    agent = nullptr;
  }

  static int port;
  static AgentProgram* agent;
};

int TestAgentProgramE2e::port = 0;
AgentProgram* TestAgentProgramE2e::agent = nullptr;

TEST_F(TestAgentProgramE2e, ToolsSeeTheOutcomesOfTheContract) {
  hp_test::expect_tool_outcomes(hp_test::v1v2c_tool_outcomes(), port, kToolTiming);
  hp_test::expect_tool_outcomes(hp_test::v3_tool_outcomes(), port, kToolTiming);
}

// Exit code 2 with "bind failed" is what this test requires when the port is already held. The
// first agent must keep running afterwards.
TEST_F(TestAgentProgramE2e, ASecondAgentOnThePortFailsItsBind) {
  AgentProgram second(port);
  const e2e::ExitStatus status = second.wait();
  EXPECT_TRUE(status.exited && status.code == 2) << second.output();
  EXPECT_NE(second.output().find("bind failed"), std::string::npos) << second.output();
  EXPECT_TRUE(agent->running());
}

// The fuzz corpora's messages, cut short, with octets changed or with noise
// appended, deterministically.
std::vector<std::vector<unsigned char>> hostileDatagrams(std::size_t count) {
  std::vector<std::vector<unsigned char>> corpus;
  // Empty corpus files are skipped, so every seed has at least one octet and the modulo operations
  // below never divide by zero.
  for (const char* folder : {"request_list", "snmp_message", "snmp_v3"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(HOSTPROBE_SOURCE_DIR "/fuzz/") + folder + "/corpus")) {
      const std::string bytes = e2e::readFile(entry.path().string());
      if (!bytes.empty()) corpus.emplace_back(bytes.begin(), bytes.end());
    }
  }
  std::vector<std::vector<unsigned char>> datagrams;
  // With no corpus the result is empty, and the caller's size assertion then fails.
  if (corpus.empty()) return datagrams;
  // The fixed seed makes every run send the same datagrams.
  std::mt19937 random(20000);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<unsigned char> datagram = corpus[i % corpus.size()];
    // The four mutations take turns by index. For example, i = 5 takes corpus[5 % n] and flips one
    // to four single bits. Truncation keeps 0 to size-1 octets, and appending adds up to 63 random
    // octets.
    switch (i % 4) {
      case 0:
        datagram.resize(random() % datagram.size());
        break;
      case 1:
        for (int flips = 1 + random() % 4; flips > 0; --flips) datagram[random() % datagram.size()] ^= 1u << (random() % 8);
        break;
      case 2:
        datagram[random() % datagram.size()] = static_cast<unsigned char>(random());
        break;
      default:
        for (int extra = random() % 64; extra > 0; --extra) datagram.push_back(static_cast<unsigned char>(random()));
        break;
    }
    datagrams.push_back(std::move(datagram));
  }
  return datagrams;
}

// All 20000 datagrams are sent without waiting for replies. The agent passes only if it later
// answers a well-formed get with the exact sysDescr line, and it must still be running.
TEST_F(TestAgentProgramE2e, HostileDatagramsLeaveItAnswering) {
  const auto datagrams = hostileDatagrams(20000);
  ASSERT_EQ(datagrams.size(), 20000u);
  Snmp_pp::UdpSocket sender;
  ASSERT_EQ(sender.bind_any(0), Snmp_pp::UDP_OK);
  const Snmp_pp::UdpAddress target = Snmp_pp::UdpAddress::loopback(static_cast<std::uint16_t>(port));
  for (const auto& datagram : datagrams) sender.send(datagram.data(), datagram.size(), target);

  const std::string sysDescr = R"(\.1\.3\.6\.1\.2\.1\.1\.1\.0 = STRING: "Agent of ZEPHO"\n)";
  std::string output;
  EXPECT_TRUE(e2e::waitFor(
      [&] {
        output = hp_test::run_tool("snmpget", std::string(kToolTiming) + " -v2c -c public", port, "1.3.6.1.2.1.1.1.0");
        return std::regex_match(output, std::regex(sysDescr));
      },
      kStartTimeout))
      << output;
  EXPECT_TRUE(agent->running());
}

}  // namespace
