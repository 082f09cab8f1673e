#include "platform/unix/systemd/command.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace systemd {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool spawn(const std::vector<std::string>& argv, int nOutputFd, pid_t& pid) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, nOutputFd, STDOUT_FILENO);
  // The child starts with no blocked signal and the default SIGTERM/SIGPIPE,
  // whatever this process set for itself.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int nError = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return nError == 0;
}

// Reads until end of file or the deadline.
void readUntilClosed(int fd, Clock::time_point deadline, std::string& output) {
  char buffer[4096];
  for (;;) {
    pollfd item{fd, POLLIN, 0};
    const int nReady = poll(&item, 1, millisecondsLeft(deadline));
    if (nReady < 0 && errno == EINTR) continue;
    if (nReady <= 0) return;
    const ssize_t nRead = read(fd, buffer, sizeof buffer);
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) return;
    output.append(buffer, static_cast<std::size_t>(nRead));
  }
}

// Reaps the child, killing it when the deadline passes first.
void reap(pid_t pid, Clock::time_point deadline, CommandResult& result) {
  int nRaw = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &nRaw, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &nRaw, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.bFinished = true;
  if (WIFEXITED(nRaw)) result.nExitCode = WEXITSTATUS(nRaw);
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds nLimit) {
  CommandResult result;
  if (argv.empty()) return result;
  const Clock::time_point deadline = Clock::now() + nLimit;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = -1;
  const bool bSpawned = spawn(argv, fds[1], pid);
  close(fds[1]);
  if (bSpawned) {
    readUntilClosed(fds[0], deadline, result.strOutput);
    reap(pid, deadline, result);
  }
  close(fds[0]);
  return result;
}

}  // namespace systemd
}  // namespace platform
