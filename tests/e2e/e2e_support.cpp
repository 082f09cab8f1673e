#include "e2e_support.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

void makeDirs(const std::string& path) {
  std::error_code ignored;
  fs::create_directories(path, ignored);
}

namespace {

// A child forked while another thread writes an executable copy inherits the
// open file, and exec of that copy then fails with ETXTBSY; copies and forks
// therefore never overlap.
std::mutex& forkAndCopyLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void copyExecutable(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> guard(forkAndCopyLock());
  std::error_code ignored;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ignored);
  fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, ignored);
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

namespace {

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Whether overrides set the variable of the "NAME=value" entry.
bool isOverridden(const std::string& entry, const std::vector<std::string>& overrides) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  for (const std::string& item : overrides) {
    if (item.compare(0, name.size(), name) == 0) return true;
  }
  return false;
}

ExitStatus decode(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.exited = true;
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signaled = true;
    status.signal = WTERMSIG(raw);
  }
  return status;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& workDir,
                         const std::string& stdoutPath, const std::string& stderrPath,
                         const std::vector<std::string>& extraEnv) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = extraEnv;
  for (char** item = environ; *item; ++item) {
    if (!isOverridden(*item, extraEnv)) env.emplace_back(*item);
  }
  std::vector<char*> argPointers = pointersTo(args);
  std::vector<char*> envPointers = pointersTo(env);
  const bool oneOutputFile = stdoutPath == stderrPath;

  // Everything the child needs is prepared before fork: between fork and exec
  // only async-signal-safe calls are made.
  reaped_ = false;
  status_ = ExitStatus();
  {
    std::lock_guard<std::mutex> guard(forkAndCopyLock());
    pid_ = fork();
  }
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err =
        oneOutputFile ? out : open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
        chdir(workDir.c_str()) != 0) {
      _exit(127);
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  return true;
}

bool ChildProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  int raw = 0;
  const pid_t done = waitpid(pid_, &raw, WNOHANG);
  if (done != pid_) return true;
  reaped_ = true;
  status_ = decode(raw);
  return false;
}

void ChildProcess::sendSignal(int signo) {
  if (pid_ > 0 && !reaped_) kill(pid_, signo);
}

ExitStatus ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return status_;
  if (!waitFor([this] { return !running(); }, timeout)) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    reaped_ = true;
    status_ = decode(raw);
    status_.timedOut = true;
  }
  return status_;
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& workDir,
                     std::chrono::milliseconds timeout, const std::vector<std::string>& extraEnv) {
  RunResult result;
  TempDir outputDir;
  const std::string outputPath = outputDir.path() + "/output";
  ChildProcess child;
  if (child.start(argv, workDir, outputPath, outputPath, extraEnv)) {
    result.status = child.wait(timeout);
  }
  result.output = readFile(outputPath);
  return result;
}

}  // namespace e2e
