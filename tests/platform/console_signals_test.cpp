#include "platform/console_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <iterator>
#include <string>

namespace platform {
namespace {

std::string notice(int nSigno) {
  return "\nhandleSigno(): nSigno == " + std::to_string(nSigno) + " \n";
}

TEST(SignalNotice, FormatsTheSignalNumber) {
  const int numbers[] = {2, 15, 3, 21, 0, 9, 10, -1, -15, 1234567890, INT_MAX, INT_MIN};
  for (int nSigno : numbers) {
    char buffer[kSignalNoticeCapacity];
    const std::size_t length = formatSignalNotice(nSigno, buffer);
    EXPECT_EQ(std::string(buffer, length), notice(nSigno));
    EXPECT_EQ(buffer[length], '\0');
  }
}

TEST(SignalNotice, KnowsTheConsoleStopSignalsInInstallOrder) {
  ASSERT_EQ(std::size(kConsoleStopSignals), 3u);
  EXPECT_EQ(kConsoleStopSignals[0], SIGTERM);
  EXPECT_EQ(kConsoleStopSignals[1], SIGINT);
  EXPECT_EQ(kConsoleStopSignals[2], SIGQUIT);
}

// A child whose standard output is a pipe the parent reads after the child ended.
struct ChildRun {
  int status = 0;
  std::string output;
};

template <typename Body>
ChildRun runInChild(Body body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action would dump one
    body();
    _exit(99);
  }
  close(pipe_fds[1]);
  ChildRun run;
  char chunk[256];
  for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, n);
  close(pipe_fds[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

volatile std::sig_atomic_t handledCount = 0;

void noticeHandler(int nSigno) {
  writeSignalNotice(nSigno);
  handledCount = handledCount + 1;
}

TEST(ConsoleStopHandler, EachSignalIsCaughtOnceThenEndsTheProcess) {
  for (int signo : {SIGINT, SIGTERM, SIGQUIT}) {
    const ChildRun run = runInChild([signo] {
      if (!installConsoleStopHandler(noticeHandler)) _exit(1);
      raise(signo);
      if (handledCount != 1) _exit(2);
      raise(signo);
      _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "signal " << signo << " status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), signo);
    EXPECT_EQ(run.output, notice(signo));
  }
}

TEST(ConsoleStopHandler, InstallsForAllThreeSignals) {
  const ChildRun run = runInChild([] {
    if (!installConsoleStopHandler(noticeHandler)) _exit(1);
    raise(SIGTERM);
    raise(SIGINT);
    raise(SIGQUIT);
    _exit(handledCount == 3 ? 0 : 2);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.output, notice(15) + notice(2) + notice(3));
}

TEST(SignalNotice, WritingLeavesErrnoAsItWas) {
  const ChildRun run = runInChild([] {
    errno = EDOM;
    writeSignalNotice(2);
    if (errno != EDOM) _exit(1);
    close(STDOUT_FILENO);  // the write now fails with EBADF
    errno = ERANGE;
    writeSignalNotice(15);
    _exit(errno == ERANGE ? 0 : 2);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.output, notice(2));
}

}  // namespace
}  // namespace platform
