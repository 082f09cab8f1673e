// Helpers of the end-to-end tests: temporary folders, files, free loopback
// ports, and child processes run with their output in files.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "../support/local_resources.h"

namespace e2e {

using test_support::freeUdpPort;
using test_support::HeldUdpPort;
using test_support::isUdpPortBound;
using test_support::readFile;
using test_support::writeFile;

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("hostprobe-e2e") {}
};

void makeDirs(const std::string& path);
void copyExecutable(const std::string& from, const std::string& to);

// Polls condition every 10 ms until it holds or timeout passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// How a child process ended.
struct ExitStatus {
  bool exited = false;    // returned or called exit
  int code = -1;          // its exit code, when exited
  bool signaled = false;  // ended by a signal
  int signal = 0;
  bool timedOut = false;  // still running at the deadline (then killed)
};

// A child started with its standard output and error in two files.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is the program; runs in workDir; core dumps off. A child that
  // has ended may be started again.
  bool start(const std::vector<std::string>& argv, const std::string& workDir,
             const std::string& stdoutPath, const std::string& stderrPath,
             const std::vector<std::string>& extraEnv = {});
  pid_t pid() const { return pid_; }
  bool running();
  void sendSignal(int signo);
  // Waits for the end; kills the child when it outlives the timeout.
  ExitStatus wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitStatus status_;
};

// Runs a program to its end and returns its combined output and status.
struct RunResult {
  ExitStatus status;
  std::string output;
};
RunResult runProgram(const std::vector<std::string>& argv, const std::string& workDir,
                     std::chrono::milliseconds timeout,
                     const std::vector<std::string>& extraEnv = {});

}  // namespace e2e
