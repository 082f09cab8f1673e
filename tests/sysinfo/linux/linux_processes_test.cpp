// The Linux backend against processes the test makes itself.
#include "child_process.h"
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using hp::sysinfo::test::ChildProcess;

constexpr std::int64_t kStartToleranceMs = 50;

void rename(const char* name) { prctl(PR_SET_NAME, name, 0, 0, 0); }

void sleepForever() {
    for (;;) {
        pause();
    }
}

class LinuxProcesses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sigar_open(&sigar_), 0); }
    void TearDown() override { sigar_close(sigar_); }

    std::vector<sigar_pid_t> listPids() {
        sigar_proc_list_t list;
        const int status = sigar_proc_list_get(sigar_, &list);
        std::vector<sigar_pid_t> pids;
        if (status == 0) {
            pids.assign(list.data, list.data + list.number);
        }
        sigar_proc_list_destroy(sigar_, &list);
        return pids;
    }

    std::optional<std::vector<std::string>> arguments(pid_t pid) {
        sigar_proc_args_t args;
        if (sigar_proc_args_get(sigar_, static_cast<sigar_pid_t>(pid), &args) != 0) {
            sigar_proc_args_destroy(sigar_, &args);
            return std::nullopt;
        }
        std::vector<std::string> result(args.data, args.data + args.number);
        sigar_proc_args_destroy(sigar_, &args);
        return result;
    }

    std::string nameOf(pid_t pid) {
        sigar_proc_state_t state;
        const int status = sigar_proc_state_get(sigar_, static_cast<sigar_pid_t>(pid), &state);
        return status == 0 ? std::string(state.name) : std::string();
    }

    char stateOf(pid_t pid) {
        sigar_proc_state_t state;
        const int status = sigar_proc_state_get(sigar_, static_cast<sigar_pid_t>(pid), &state);
        return status == 0 ? state.state : '\0';
    }

    // A child renames itself, and exec replaces its command line, a little
    // after fork or spawn has returned.
    template <class Predicate>
    static void waitUntil(Predicate ready) {
        for (int attempt = 0; attempt < 400 && !ready(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    sigar_t* sigar_ = nullptr;
};

struct ProcessCase {
    const char* what;
    const ChildProcess* child;
    std::string name;
    char state;  // '\0': any
    std::vector<std::string> args;
    bool checkArgs;
};

TEST_F(LinuxProcesses, NamesStatesArgumentsAndStartTimesOfOwnChildren) {
    static const char kOddName[] = "x) (y z\n\xc3\xa9";
    const ChildProcess renamed = ChildProcess::fork([] {
        rename(kOddName);
        sleepForever();
    });
    const std::vector<std::string> shellArgv = {"/bin/sh", "-c", "read line", "argv0", "", "a\tb", "c\nd"};
    const ChildProcess shell = ChildProcess::spawn(shellArgv);
    const ChildProcess stopped = ChildProcess::fork([] {
        rename("stopped-child");
        sleepForever();
    });
    const ChildProcess zombie = ChildProcess::fork([] { rename("zombie-child"); });

    ASSERT_GT(shell.pid(), 0);
    waitUntil([&] {
        const auto args = arguments(shell.pid());
        return args && !args->empty() && args->front() == "/bin/sh" && stateOf(shell.pid()) == 'S';
    });
    waitUntil([&] { return nameOf(renamed.pid()) == kOddName && stateOf(renamed.pid()) == 'S'; });
    waitUntil([&] { return nameOf(stopped.pid()) == "stopped-child"; });
    kill(stopped.pid(), SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(stopped.pid(), &status, WUNTRACED), stopped.pid());
    siginfo_t exited{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie.pid()), &exited, WEXITED | WNOWAIT), 0);

    const ProcessCase cases[] = {
        {"renamed", &renamed, kOddName, 'S', {}, false},
        {"odd argv", &shell, "sh", 'S', shellArgv, true},
        {"stopped", &stopped, "stopped-child", 'T', {}, false},
        {"zombie", &zombie, "zombie-child", 'Z', {}, true},
    };
    const std::vector<sigar_pid_t> pids = listPids();
    for (const ProcessCase& c : cases) {
        const auto pid = static_cast<sigar_pid_t>(c.child->pid());
        EXPECT_NE(std::find(pids.begin(), pids.end(), pid), pids.end()) << c.what;

        sigar_proc_state_t state;
        ASSERT_EQ(sigar_proc_state_get(sigar_, pid, &state), 0) << c.what;
        EXPECT_EQ(std::string(state.name), c.name) << c.what;
        if (c.state != '\0') {
            EXPECT_EQ(state.state, c.state) << c.what;
        }

        const auto args = arguments(c.child->pid());
        ASSERT_TRUE(args.has_value()) << c.what;
        if (c.checkArgs) {
            EXPECT_EQ(*args, c.args) << c.what;
        }

        sigar_proc_cpu_t cpu;
        ASSERT_EQ(sigar_proc_cpu_get(sigar_, pid, &cpu), 0) << c.what;
        const auto offset = static_cast<std::int64_t>(cpu.start_time) - static_cast<std::int64_t>(c.child->forkedAtMs());
        EXPECT_LE(std::llabs(offset), kStartToleranceMs) << c.what << ": start time off by " << offset << " ms";

        sigar_proc_mem_t mem;
        ASSERT_EQ(sigar_proc_mem_get(sigar_, pid, &mem), 0) << c.what;
        if (c.state == 'Z') {
            EXPECT_EQ(mem.resident, 0u) << c.what;
        } else {
            EXPECT_GT(mem.resident, 0u) << c.what;
            EXPECT_GE(mem.size, mem.resident) << c.what;
        }
    }
}

// The share must be the CPU time used between the two queries over the time
// between them. It is checked against the test's own clock rather than a
// fixed floor, so a loaded machine that starves the spinner cannot fail it.
TEST_F(LinuxProcesses, CpuShareIsMeasuredBetweenTwoQueriesOfTheSameProcess) {
    const ChildProcess spinner = ChildProcess::fork([] {
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    });
    const ChildProcess sleeper = ChildProcess::fork(sleepForever);
    struct ShareCase {
        const char* what;
        const ChildProcess* child;
        double atLeast;
        sigar_proc_cpu_t first;
        std::chrono::steady_clock::time_point firstAt;
    };
    // On a loaded host the spinner gets what the scheduler leaves it: any
    // share above 0, measured over at least 100 ms of its own CPU time.
    constexpr double kSomeShare = 1e-9;
    constexpr std::uint64_t kSpinnerCpuMs = 100;
    ShareCase cases[] = {{"spinning", &spinner, kSomeShare, {}, {}}, {"sleeping", &sleeper, 0.0, {}, {}}};

    for (ShareCase& c : cases) {
        ASSERT_EQ(sigar_proc_cpu_get(sigar_, static_cast<sigar_pid_t>(c.child->pid()), &c.first), 0);
        c.firstAt = std::chrono::steady_clock::now();
        EXPECT_EQ(c.first.percent, 0.0) << c.what << ": the first sighting has no share yet";
    }
    // A second handle watches the spinner, leaving the first handle's samples alone.
    sigar_t* watcher = nullptr;
    ASSERT_EQ(sigar_open(&watcher), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    sigar_proc_cpu_t watched{};
    do {
        ASSERT_EQ(sigar_proc_cpu_get(watcher, static_cast<sigar_pid_t>(spinner.pid()), &watched), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (watched.total < cases[0].first.total + kSpinnerCpuMs && std::chrono::steady_clock::now() < deadline);
    sigar_close(watcher);
    for (const ShareCase& c : cases) {
        sigar_proc_cpu_t second;
        ASSERT_EQ(sigar_proc_cpu_get(sigar_, static_cast<sigar_pid_t>(c.child->pid()), &second), 0);
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c.firstAt).count();
        const double expected = static_cast<double>(second.total - c.first.total) / elapsedMs;
        EXPECT_NEAR(second.percent, expected, 0.05) << c.what;
        EXPECT_GE(second.percent, c.atLeast) << c.what;
        EXPECT_LT(second.percent, c.atLeast + 1.05) << c.what;
        EXPECT_EQ(second.start_time, c.first.start_time) << c.what;
    }
}

TEST_F(LinuxProcesses, VanishedProcessesFailAndLeaveArgumentsReleased) {
    pid_t gone;
    {
        const ChildProcess child = ChildProcess::fork(sleepForever);
        gone = child.pid();
    }
    const auto pid = static_cast<sigar_pid_t>(gone);
    sigar_proc_state_t state;
    EXPECT_EQ(sigar_proc_state_get(sigar_, pid, &state), ENOENT);
    sigar_proc_cpu_t cpu;
    EXPECT_EQ(sigar_proc_cpu_get(sigar_, pid, &cpu), ENOENT);
    sigar_proc_mem_t mem;
    EXPECT_EQ(sigar_proc_mem_get(sigar_, pid, &mem), ENOENT);
    sigar_proc_args_t args;
    EXPECT_EQ(sigar_proc_args_get(sigar_, pid, &args), ENOENT);
    EXPECT_EQ(args.data, nullptr);
    EXPECT_EQ(args.number, 0u);
}

TEST_F(LinuxProcesses, KernelThreadsHaveNoArgumentsAndListIsAscending) {
    const std::vector<sigar_pid_t> pids = listPids();
    ASSERT_FALSE(pids.empty());
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    EXPECT_NE(std::find(pids.begin(), pids.end(), static_cast<sigar_pid_t>(getpid())), pids.end());

    // kthreadd (pid 2) exists only where the host's kernel threads are visible.
    sigar_proc_state_t state;
    if (sigar_proc_state_get(sigar_, 2, &state) != 0 || std::string(state.name) != "kthreadd") {
        GTEST_SKIP() << "no kernel threads in this PID namespace";
    }
    const auto args = arguments(2);
    ASSERT_TRUE(args.has_value());
    EXPECT_TRUE(args->empty());
}

}  // namespace
