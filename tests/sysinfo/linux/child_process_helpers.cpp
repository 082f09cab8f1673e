/*
 * Helpers for the Linux tests: a realtime clock in milliseconds, child processes that are killed
 * and reaped by pid when their owner is destroyed, a forked runner that returns a child's report
 * and exit code, namespace entry, a quiet shell runner and a splitter for tab-separated reports.
 * fork and spawn record a start window around process creation. spawn also keeps the write end of
 * the child's stdin pipe until destruction, which holds the child's input open.
 */
#include "child_process.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace hp::sysinfo::test {

std::uint64_t realtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // For example, tv_sec 2 and tv_nsec 999999999 give 2000 + 999 = 2999.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

ChildProcess ChildProcess::fork(const std::function<void()>& body) {
    // Taken before ::fork, so the kernel's start time for the child falls after it; startedAtMs is
    // taken in the constructor, after fork returns.
    const std::uint64_t at = realtimeMs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        // _exit keeps the child from running the parent's atexit handlers or returning into the
        // test runner.
        _exit(0);
    }
    // A failed fork gives pid -1, which the destructor skips.
    return ChildProcess(pid, at, -1);
}

ChildProcess ChildProcess::spawn(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) {
        return ChildProcess(-1, 0, -1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // posix_spawn wants non-const char pointers; the strings in argv outlive the call.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The child keeps only the read end, as its stdin. The write end stays with the parent alone,
    // so the child sees no end of input until the destructor closes it.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::uint64_t at = realtimeMs();
    pid_t pid = -1;
    // args[0] must be a path, because posix_spawn does not search PATH. On failure pid stays -1
    // and the object owns only the pipe.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    return ChildProcess(pid, at, fds[1]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      startingAtMs_(other.startingAtMs_),
      startedAtMs_(other.startedAtMs_),
      stdinPipe_(other.stdinPipe_) {
    // The moved-from object then neither kills nor closes in its destructor.
    other.pid_ = -1;
    other.stdinPipe_ = -1;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Reaping after the kill keeps the ended child from lingering as a zombie.
        waitpid(pid_, nullptr, 0);
    }
    if (stdinPipe_ >= 0) {
        close(stdinPipe_);
    }
}

ChildOutcome runInChild(const std::function<int(std::string& report)>& body) {
    int fds[2];
    ChildOutcome outcome;
    if (pipe(fds) != 0) {
        return outcome;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, the report goes out only after body returns; the loop resumes after
        // partial writes and stops on an error.
        close(fds[0]);
        std::string report;
        const int code = body(report);
        std::size_t written = 0;
        while (written < report.size()) {
            const ssize_t n = write(fds[1], report.data() + written, report.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        _exit(code);
    }
    // The parent drops its copy of the write end so that read sees end-of-file once the child
    // exits. It reads everything before waiting, so a child with a large report cannot block on a
    // full pipe.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        outcome.report.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // exitCode stays -1 when the fork failed or the child was ended by a signal.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

bool enterPrivateNamespaces(int otherNamespaces) {
    return unshare(CLONE_NEWNS | otherNamespaces) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The redirection is appended to the whole command; any nonzero status, or a shell that fails to
// start, gives false.
bool runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<std::vector<std::string>> reportFields(const std::string& report) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        // An empty line yields an empty field list, and a trailing tab adds no empty last field.
        while (std::getline(cells, cell, '\t')) {
            fields.push_back(cell);
        }
        lines.push_back(fields);
    }
    return lines;
}

}  // namespace hp::sysinfo::test
