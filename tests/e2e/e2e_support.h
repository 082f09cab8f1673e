// Helpers of the end-to-end tests: temporary folders, files, free loopback
// ports, and child processes run with their output in files.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
void makeDirs(const std::string& path);
void copyExecutable(const std::string& from, const std::string& to);

// A UDP port nobody listens on right now.
int freeUdpPort();
// A UDP socket bound to a free port on every IPv4 address, held until it
// goes, as another program holding the port would.
class HeldUdpPort {
 public:
  HeldUdpPort();
  ~HeldUdpPort();
  HeldUdpPort(const HeldUdpPort&) = delete;
  HeldUdpPort& operator=(const HeldUdpPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// Whether some socket is bound to this UDP port on any IPv4 address; read from
// the kernel's table, so the check never takes the port itself.
bool isUdpPortBound(int port);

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
