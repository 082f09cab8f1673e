#include "snmp/log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace Snmp_pp {
namespace {

namespace fs = std::filesystem;

const char* const kModule = "zph";

std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A private folder per test; the process-wide logger is reset around each test.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hp_log_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    DefaultLog::cleanup();
  }
  void TearDown() override {
    DefaultLog::cleanup();
    fs::remove_all(dir_);
  }

  fs::path logFile() const { return dir_ / "agent.log"; }

  fs::path dir_;
};

TEST(LogFilter, DefaultsPerClass) {
  const AgentLogImpl logger;
  const std::map<int, unsigned char> defaults = {
      {ERROR_LOG, 9}, {WARNING_LOG, 9}, {EVENT_LOG, 4},
      {INFO_LOG, 6},  {DEBUG_LOG, 7},   {USER_LOG, 15}};
  for (const auto& [log_class, filter] : defaults) {
    EXPECT_EQ(logger.get_filter(log_class), filter) << "class " << log_class;
  }
}

// The caller passes the low 8 bits of the configured int.
TEST(LogFilter, KeepsZeroToFifteenAndOffIgnoresTheRest) {
  struct Case {
    int configured;
    unsigned char in_force;
  };
  const unsigned char kEventDefault = 4;
  const Case cases[] = {
      {0, 0},     {7, 7},   {15, 15},  {16, kEventDefault}, {300, kEventDefault},
      {254, kEventDefault}, {255, LOG_CLASS_OFF}, {-1, LOG_CLASS_OFF}, {256, 0},
  };
  for (const Case& c : cases) {
    AgentLogImpl logger;
    logger.set_filter(EVENT_LOG, static_cast<unsigned char>(c.configured));
    EXPECT_EQ(logger.get_filter(EVENT_LOG), c.in_force) << "configured " << c.configured;
  }
}

TEST(LogFilter, IgnoredValueKeepsTheValueSetBefore) {
  AgentLogImpl logger;
  logger.set_filter(USER_LOG, 5);
  logger.set_filter(USER_LOG, 16);
  EXPECT_EQ(logger.get_filter(USER_LOG), 5);
}

TEST(LogFilter, UnknownClassChangesNothing) {
  AgentLogImpl logger;
  for (int log_class : {0x00, 0x15, 0x61, 0x70, 0xF0, -16}) logger.set_filter(log_class, 0);
  for (int log_class : {ERROR_LOG, WARNING_LOG, EVENT_LOG, INFO_LOG, DEBUG_LOG, USER_LOG}) {
    EXPECT_NE(logger.get_filter(log_class), 0) << "class " << log_class;
  }
}

TEST(LogFilter, LogNeededComparesLevelWithTheClassFilter) {
  struct Case {
    unsigned char filter;
    unsigned char level;
    bool needed;
  };
  const Case cases[] = {
      {9, 9, true},  {9, 10, false}, {5, 5, true},   {5, 9, false},   {0, 0, true},
      {0, 1, false}, {15, 15, true}, {LOG_CLASS_OFF, 0, false}, {LOG_CLASS_OFF, 15, false},
  };
  for (const Case& c : cases) {
    AgentLogImpl logger;
    logger.set_filter(USER_LOG, c.filter);
    EXPECT_EQ(logger.log_needed(kModule, USER_LOG | c.level), c.needed)
        << "filter " << int(c.filter) << " level " << int(c.level);
    EXPECT_EQ(logger.log_needed("any other module", USER_LOG | c.level), c.needed);
  }
}

TEST(LogFilter, EntryOfUnknownClassIsNeverNeeded) {
  AgentLogImpl logger;
  EXPECT_FALSE(logger.log_needed(kModule, 0x00));
  EXPECT_FALSE(logger.log_needed(kModule, 0x71));
}

TEST_F(LogTest, LineHasHeadThenTextAndNumbersInParentheses) {
  struct Case {
    std::vector<std::string> texts;
    std::vector<long> numbers;  // each written after the text of the same position
    std::string tail;
  };
  const std::vector<Case> cases = {
      {{"Already initialized !"}, {}, "Already initialized !"},
      {{"nPort"}, {4700}, "nPort: (4700)"},
      {{"sigar_open() failed, nStatus"}, {-2}, "sigar_open() failed, nStatus: (-2)"},
      {{"a", "b"}, {1, 2}, "a: (1)b: (2)"},
      {{""}, {0}, ": (0)"},
  };
  {
    AgentLogImpl logger(logFile().c_str());
    for (const Case& c : cases) {
      LogEntry entry(kModule, USER_LOG | 5);
      for (size_t i = 0; i < c.texts.size(); ++i) {
        entry += c.texts[i].c_str();
        if (i < c.numbers.size()) entry += c.numbers[i];
      }
      logger += &entry;
    }
  }
  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), cases.size());
  const std::regex head(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ USER\(5\) zph: .*)");
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], head)) << lines[i];
    EXPECT_TRUE(endsWith(lines[i], " zph: " + cases[i].tail)) << lines[i];
  }
}

TEST_F(LogTest, AppendsToAnExistingFile) {
  std::ofstream(logFile()) << "kept\n";
  for (const char* text : {"first", "second"}) {
    AgentLogImpl logger(logFile().c_str());
    EXPECT_FALSE(logger.writes_to_stdout());
    LogEntry entry(kModule, USER_LOG | 1);
    entry += text;
    logger += &entry;
  }
  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "kept");
  EXPECT_TRUE(endsWith(lines[1], "first"));
  EXPECT_TRUE(endsWith(lines[2], "second"));
}

TEST_F(LogTest, FallsBackToStandardOutputWhenTheFileCannotBeOpened) {
  const std::string directory = dir_.string();
  const std::string missing_folder = (dir_ / "no" / "such" / "agent.log").string();
  const std::string directory_with_slash = dir_.string() + "/";
  const std::vector<const char*> names = {nullptr, "", directory.c_str(),
                                          directory_with_slash.c_str(), missing_folder.c_str()};
  for (const char* name : names) {
    AgentLogImpl logger(name);
    EXPECT_TRUE(logger.writes_to_stdout()) << (name ? name : "(null)");
    LogEntry entry(kModule, USER_LOG | 5);
    entry += "to stdout";
    ::testing::internal::CaptureStdout();
    logger += &entry;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(endsWith(out, "zph: to stdout\n")) << out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(LogTest, WriteHonoursTheFilter) {
  AgentLogImpl logger(logFile().c_str());
  logger.set_filter(USER_LOG, 5);
  for (unsigned char level : {5, 6}) {
    LogEntry entry(kModule, USER_LOG | level);
    entry += "level";
    entry += static_cast<long>(level);
    logger += &entry;
  }
  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(endsWith(lines[0], "level: (5)"));
}

TEST_F(LogTest, DefaultLoggerBeforeInitAndAfterCleanupIsStdoutWithDefaults) {
  AgentLog* before_init = DefaultLog::log();
  ASSERT_NE(before_init, nullptr);
  EXPECT_TRUE(static_cast<AgentLogImpl*>(before_init)->writes_to_stdout());
  before_init->set_filter(USER_LOG, 0);
  EXPECT_EQ(DefaultLog::log(), before_init);

  DefaultLog::init(new AgentLogImpl(logFile().c_str()));
  DefaultLog::cleanup();

  AgentLog* after_cleanup = DefaultLog::log();
  ASSERT_NE(after_cleanup, nullptr);
  EXPECT_EQ(after_cleanup->get_filter(USER_LOG), 15);
  ::testing::internal::CaptureStdout();
  log_message(kModule, USER_LOG | 5, "after cleanup");
  EXPECT_TRUE(endsWith(::testing::internal::GetCapturedStdout(), "zph: after cleanup\n"));
}

class CountingLog : public AgentLog {
 public:
  explicit CountingLog(int* deleted) : deleted_(deleted) {}
  ~CountingLog() override { ++*deleted_; }
  AgentLog& operator+=(const LogEntry*) override { return *this; }

 private:
  int* deleted_;
};

TEST_F(LogTest, InitOverAnInstalledLoggerDeletesTheOldOne) {
  int first_deleted = 0;
  int second_deleted = 0;
  DefaultLog::init(new CountingLog(&first_deleted));
  DefaultLog::init(new CountingLog(&second_deleted));
  EXPECT_EQ(first_deleted, 1);
  EXPECT_EQ(second_deleted, 0);
  DefaultLog::cleanup();
  EXPECT_EQ(second_deleted, 1);
}

TEST_F(LogTest, EntrySequenceOfTheOwnCodeWritesThroughTheInstalledLogger) {
  DefaultLog::init(new AgentLogImpl(logFile().c_str()));
  ASSERT_TRUE(DefaultLog::log()->log_needed(kModule, USER_LOG | 1));
  DefaultLog::lock();
  DefaultLog::create_log_entry(kModule, USER_LOG | 1);
  *DefaultLog::log_entry() += "sigar_mem_get()";
  *DefaultLog::log_entry() += 13L;
  *DefaultLog::log() += DefaultLog::log_entry();
  DefaultLog::delete_log_entry();
  DefaultLog::unlock();
  EXPECT_EQ(DefaultLog::log_entry(), nullptr);
  DefaultLog::cleanup();

  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(endsWith(lines[0], " USER(1) zph: sigar_mem_get(): (13)")) << lines[0];
}

TEST_F(LogTest, ConcurrentWritersProduceWholeLines) {
  constexpr int kWriters = 8;
  constexpr int kEntriesEach = 300;
  DefaultLog::init(new AgentLogImpl(logFile().c_str()));
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([writer] {
      const std::string text = "writer " + std::to_string(writer) + " entry";
      for (long i = 0; i < kEntriesEach; ++i) log_message(kModule, USER_LOG | 3, text.c_str(), i);
    });
  }
  // A filter changing meanwhile in another class must not disturb the writers.
  threads.emplace_back([] {
    for (int i = 0; i < 1000; ++i) DefaultLog::log()->set_filter(DEBUG_LOG, i % 16);
  });
  for (std::thread& thread : threads) thread.join();
  DefaultLog::cleanup();

  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), size_t{kWriters * kEntriesEach});
  const std::regex line_form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ USER\(3\) zph: )"
                             R"(writer (\d+) entry: \((\d+)\))");
  std::vector<long> next(kWriters, 0);
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, line_form)) << line;
    const int writer = std::stoi(match[1]);
    EXPECT_EQ(std::stol(match[2]), next[writer]++) << line;
  }
}

TEST_F(LogTest, ErrorAtLevelZeroDroppedByItsFilterWritesAndRaisesNothing) {
  DefaultLog::init(new AgentLogImpl(logFile().c_str()));
  DefaultLog::log()->set_filter(ERROR_LOG, LOG_CLASS_OFF);
  log_message(kModule, ERROR_LOG | 0, "refused");
  log_message(kModule, ERROR_LOG | 1, "not fatal");
  DefaultLog::log()->set_filter(ERROR_LOG, 9);
  log_message(kModule, ERROR_LOG | 1, "not fatal");
  DefaultLog::cleanup();
  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(endsWith(lines[0], " ERROR(1) zph: not fatal"));
}

// Runs body in a forked child and gives its wait status; body never returns.
template <typename Body>
int statusOfChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) body();
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(LogTest, ErrorAtLevelZeroWritesExitingNowThenRaisesSigterm) {
  const std::string file = logFile().string();
  const int status = statusOfChild([&file] {
    DefaultLog::init(new AgentLogImpl(file.c_str()));
    log_message(kModule, ERROR_LOG | 0, "no access control model");
    std::_Exit(0);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(endsWith(lines[0], " ERROR(0) zph: no access control model")) << lines[0];
  EXPECT_EQ(lines[1], "Exiting now");
}

// With a handler in place (the console run) the process goes on after the signal.
volatile std::sig_atomic_t caughtSignal = 0;
void recordSignal(int signo) { caughtSignal = signo; }

TEST_F(LogTest, ErrorAtLevelZeroReachesAnInstalledHandlerAndReturns) {
  const std::string file = logFile().string();
  const int status = statusOfChild([&file] {
    std::signal(SIGTERM, recordSignal);
    DefaultLog::init(new AgentLogImpl(file.c_str()));
    log_message(kModule, ERROR_LOG | 0, "fatal");
    std::_Exit(caughtSignal == SIGTERM ? 7 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  const std::vector<std::string> lines = readLines(logFile());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Exiting now");
}

}  // namespace
}  // namespace Snmp_pp
