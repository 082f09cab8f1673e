// Child processes made by the tests, always ended by their pid.
#ifndef HOSTPROBE_TESTS_SYSINFO_LINUX_CHILD_PROCESS_H
#define HOSTPROBE_TESTS_SYSINFO_LINUX_CHILD_PROCESS_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hp::sysinfo::test {

std::uint64_t realtimeMs();

class ChildProcess {
public:
    // Forks; the child runs `body` and then exits. The kernel takes the
    // child's start time between startingAtMs and startedAtMs (realtime).
    static ChildProcess fork(const std::function<void()>& body);
    // Starts `argv` with its standard input on a pipe that stays open, so a
    // shell reading it blocks until the child is ended.
    static ChildProcess spawn(const std::vector<std::string>& argv);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();  // SIGKILL and reap, by pid

    pid_t pid() const { return pid_; }
    std::uint64_t startingAtMs() const { return startingAtMs_; }
    std::uint64_t startedAtMs() const { return startedAtMs_; }

private:
    ChildProcess(pid_t pid, std::uint64_t startingAtMs, int stdinPipe)
        : pid_(pid), startingAtMs_(startingAtMs), startedAtMs_(realtimeMs()), stdinPipe_(stdinPipe) {}

    pid_t pid_;
    std::uint64_t startingAtMs_;
    std::uint64_t startedAtMs_;
    int stdinPipe_;
};

// Output and exit status of `body` run in a forked child: what it writes to
// `report` reaches the parent. Used for namespaces the test process must not enter.
struct ChildOutcome {
    int exitCode = -1;
    std::string report;
};
ChildOutcome runInChild(const std::function<int(std::string& report)>& body);

// Exit code by which a namespace child says the system does not permit the test.
constexpr int kNotPermitted = 77;

// For a namespace child: moves it into a new mount namespace, plus the
// namespaces in `otherNamespaces` (CLONE_NEW* flags), with every mount private
// so nothing it mounts reaches the host. False when the system refuses.
bool enterPrivateNamespaces(int otherNamespaces = 0);

// Runs a shell command with its output discarded; true when it exits with 0.
bool runQuietly(const std::string& command);

// The lines of a child's report, each split into its tab-separated fields.
std::vector<std::vector<std::string>> reportFields(const std::string& report);

}  // namespace hp::sysinfo::test

#endif
