// The Linux backend against processes the test makes itself.
#include "child_process.h"
#include "sysinfo/linux/linux_handle.h"
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using hp::sysinfo::test::ChildProcess;

// The boot epoch is rounded to the ms and read from two clocks a moment apart.
constexpr std::int64_t kClockReadingSlackMs = 2;

// The kernel keeps a start time in clock ticks since boot, taken during the
// fork, so the published time lies from one tick before the fork began to
// the moment it returned.
void expectStartTimeWithinTheFork(std::uint64_t startTimeMs, const ChildProcess& child, const char* what) {
    const auto tickMs = static_cast<std::int64_t>((1000 + sysconf(_SC_CLK_TCK) - 1) / sysconf(_SC_CLK_TCK));
    const auto startTime = static_cast<std::int64_t>(startTimeMs);
    EXPECT_GE(startTime, static_cast<std::int64_t>(child.startingAtMs()) - tickMs - kClockReadingSlackMs) << what;
    EXPECT_LE(startTime, static_cast<std::int64_t>(child.startedAtMs()) + kClockReadingSlackMs) << what;
}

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

    std::string nameOf(pid_t pid) { return nameIn(sigar_, pid); }
    char stateOf(pid_t pid) { return stateIn(sigar_, pid); }

    static std::string nameIn(sigar_t* sigar, pid_t pid) {
        sigar_proc_state_t state;
        const int status = sigar_proc_state_get(sigar, static_cast<sigar_pid_t>(pid), &state);
        return status == 0 ? std::string(state.name) : std::string();
    }

    static char stateIn(sigar_t* sigar, pid_t pid) {
        sigar_proc_state_t state;
        const int status = sigar_proc_state_get(sigar, static_cast<sigar_pid_t>(pid), &state);
        return status == 0 ? state.state : '\0';
    }

    // A child renames itself, and exec replaces its command line, a little
    // after fork or spawn has returned.
    // On a loaded machine a fresh child may need long to get there, so the
    // deadline is generous; the checks after it say what was not reached.
    template <class Predicate>
    static void waitUntil(Predicate ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready() && std::chrono::steady_clock::now() < deadline) {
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
    // Longer than one read of the file: its end must still be read.
    const std::vector<std::string> longArgv = {"/bin/sh", "-c", "read line", "argv0", std::string(5000, 'a'),
                                               std::string(9000, 'b')};
    const ChildProcess longShell = ChildProcess::spawn(longArgv);
    const ChildProcess stopped = ChildProcess::fork([] {
        rename("stopped-child");
        sleepForever();
    });
    const ChildProcess zombie = ChildProcess::fork([] { rename("zombie-child"); });

    for (const ChildProcess* spawned : {&shell, &longShell}) {
        ASSERT_GT(spawned->pid(), 0);
        waitUntil([&] {
            const auto args = arguments(spawned->pid());
            return args && !args->empty() && args->front() == "/bin/sh" && stateOf(spawned->pid()) == 'S';
        });
    }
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
        {"long argv", &longShell, "sh", 'S', longArgv, true},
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
        expectStartTimeWithinTheFork(cpu.start_time, *c.child, c.what);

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
// between them. The library reads its clock somewhere inside each query, so
// the test brackets both queries with its own clock and derives the bounds
// from those readings: no floor that a starved spinner could miss, and the
// wait is for CPU time the spinner has used, seen through a second handle.
TEST_F(LinuxProcesses, CpuShareIsMeasuredBetweenTwoQueriesOfTheSameProcess) {
    using Clock = std::chrono::steady_clock;
    const ChildProcess spinner = ChildProcess::fork([] {
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    });
    const ChildProcess sleeper = ChildProcess::fork(sleepForever);
    waitUntil([&] { return stateOf(sleeper.pid()) == 'S'; });
    struct Query {
        sigar_proc_cpu_t cpu{};
        Clock::time_point before;
        Clock::time_point after;
    };
    struct ShareCase {
        const char* what;
        const ChildProcess* child;
        Query first;
        Query second;
    };
    ShareCase cases[] = {{"spinning", &spinner, {}, {}}, {"sleeping", &sleeper, {}, {}}};
    auto query = [&](const ChildProcess& child, Query& q) {
        q.before = Clock::now();
        const int status = sigar_proc_cpu_get(sigar_, static_cast<sigar_pid_t>(child.pid()), &q.cpu);
        q.after = Clock::now();
        return status;
    };

    for (ShareCase& c : cases) {
        ASSERT_EQ(query(*c.child, c.first), 0) << c.what;
        EXPECT_EQ(c.first.cpu.percent, 0.0) << c.what << ": the first sighting has no share yet";
    }
    constexpr std::uint64_t kSpinnerCpuMs = 100;
    sigar_t* watcher = nullptr;
    ASSERT_EQ(sigar_open(&watcher), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    sigar_proc_cpu_t seen{};
    while (sigar_proc_cpu_get(watcher, static_cast<sigar_pid_t>(spinner.pid()), &seen) == 0 &&
           seen.total < cases[0].first.cpu.total + kSpinnerCpuMs && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sigar_close(watcher);
    for (ShareCase& c : cases) {
        ASSERT_EQ(query(*c.child, c.second), 0) << c.what;
    }

    using Ms = std::chrono::duration<double, std::milli>;
    for (const ShareCase& c : cases) {
        const double cpuMs = static_cast<double>(c.second.cpu.total - c.first.cpu.total);
        const double longest = Ms(c.second.after - c.first.before).count();
        const double shortest = Ms(c.second.before - c.first.after).count();
        EXPECT_GE(c.second.cpu.percent, cpuMs / longest * (1 - 1e-9)) << c.what;
        EXPECT_LE(c.second.cpu.percent, cpuMs / shortest * (1 + 1e-9)) << c.what;
        EXPECT_EQ(c.second.cpu.start_time, c.first.cpu.start_time) << c.what;
    }
    EXPECT_GE(cases[0].second.cpu.total, cases[0].first.cpu.total + kSpinnerCpuMs) << "the spinner ran";
    EXPECT_GT(cases[0].second.cpu.percent, 0.0);
}

TEST_F(LinuxProcesses, StartTimesFollowAStepOfTheWallClock) {
    static std::uint64_t stepNs = 0;
    const ChildProcess child = ChildProcess::fork(sleepForever);
    const auto pid = static_cast<sigar_pid_t>(child.pid());
    sigar_proc_cpu_t before{};
    ASSERT_EQ(sigar_proc_cpu_get(sigar_, pid, &before), 0);
    stepNs = 3600ull * 1000000000ull;
    sigar_->readClockNs = [](clockid_t clock) {
        return hp::sysinfo::linux_host::clockNs(clock) + (clock == CLOCK_REALTIME ? stepNs : 0);
    };
    sigar_proc_cpu_t after{};
    ASSERT_EQ(sigar_proc_cpu_get(sigar_, pid, &after), 0);
    // The two boot epochs are each rounded to the ms.
    const auto moved = static_cast<std::int64_t>(after.start_time - before.start_time);
    EXPECT_NEAR(moved, 3600 * 1000, 1);
}

// The queries of a case are asked outside a process list, or while one is held.
struct ListCase {
    const char* what;
    bool listHeld;
};

// Ended and reaped before its first query: every query fails as it always
// did, also while a list is held whose scan has read another process last.
TEST_F(LinuxProcesses, VanishedProcessesFailAndLeaveArgumentsReleased) {
    const ListCase cases[] = {{"no list held", false}, {"ended after the list query", true}};
    for (const ListCase& c : cases) {
        sigar_proc_list_t list{};
        pid_t gone;
        {
            const ChildProcess child = ChildProcess::fork(sleepForever);
            gone = child.pid();
            if (c.listHeld) {
                ASSERT_EQ(sigar_proc_list_get(sigar_, &list), 0) << c.what;
                EXPECT_NE(std::find(list.data, list.data + list.number, static_cast<sigar_pid_t>(gone)),
                          list.data + list.number)
                    << c.what;
                sigar_proc_state_t own;
                ASSERT_EQ(sigar_proc_state_get(sigar_, static_cast<sigar_pid_t>(getpid()), &own), 0) << c.what;
            }
        }
        const auto pid = static_cast<sigar_pid_t>(gone);
        sigar_proc_state_t state;
        EXPECT_EQ(sigar_proc_state_get(sigar_, pid, &state), ENOENT) << c.what;
        sigar_proc_cpu_t cpu;
        EXPECT_EQ(sigar_proc_cpu_get(sigar_, pid, &cpu), ENOENT) << c.what;
        sigar_proc_mem_t mem;
        EXPECT_EQ(sigar_proc_mem_get(sigar_, pid, &mem), ENOENT) << c.what;
        sigar_proc_args_t args;
        EXPECT_EQ(sigar_proc_args_get(sigar_, pid, &args), ENOENT) << c.what;
        EXPECT_EQ(args.data, nullptr) << c.what;
        EXPECT_EQ(args.number, 0u) << c.what;
        EXPECT_EQ(sigar_proc_state_get(sigar_, pid, &state), ENOENT) << c.what << ": asked again";
        if (c.listHeld) {
            sigar_proc_list_destroy(sigar_, &list);
        }
    }
}

// While a process list is held, the state and CPU queries of the pid whose
// stat was read last answer from that read, so a scan reads each process's
// stat once; a query of another pid, and every query once the list is
// destroyed, reads anew. The steps change a child's state behind the handle's
// back (seen through a second handle) to tell a held answer from a new read.
TEST_F(LinuxProcesses, StatQueriesOfAHeldListAnswerFromTheReadOfTheSamePidBefore) {
    const ChildProcess first = ChildProcess::fork([] {
        rename("held-first");
        sleepForever();
    });
    const ChildProcess second = ChildProcess::fork([] {
        rename("held-second");
        sleepForever();
    });
    sigar_t* watcher = nullptr;
    ASSERT_EQ(sigar_open(&watcher), 0);
    auto waitForState = [&](const ChildProcess& child, char state) {
        waitUntil([&] { return stateIn(watcher, child.pid()) == state; });
        ASSERT_EQ(stateIn(watcher, child.pid()), state);
    };
    waitUntil([&] { return nameIn(watcher, first.pid()) == "held-first"; });
    waitUntil([&] { return nameIn(watcher, second.pid()) == "held-second"; });
    waitForState(second, 'S');
    kill(first.pid(), SIGSTOP);
    waitForState(first, 'T');

    sigar_proc_list_t list;
    ASSERT_EQ(sigar_proc_list_get(sigar_, &list), 0);
    const auto firstPid = static_cast<sigar_pid_t>(first.pid());
    sigar_proc_state_t state;
    ASSERT_EQ(sigar_proc_state_get(sigar_, firstPid, &state), 0);
    EXPECT_EQ(std::string(state.name), "held-first");
    EXPECT_EQ(state.state, 'T');
    // Stopped, the child's CPU times stay as they are: the held answer must be
    // the one a new read gives.
    sigar_proc_cpu_t held{};
    sigar_proc_cpu_t fresh{};
    ASSERT_EQ(sigar_proc_cpu_get(sigar_, firstPid, &held), 0);
    ASSERT_EQ(sigar_proc_cpu_get(watcher, firstPid, &fresh), 0);
    EXPECT_EQ(held.user, fresh.user);
    EXPECT_EQ(held.sys, fresh.sys);
    EXPECT_EQ(held.total, fresh.total);
    EXPECT_NEAR(static_cast<double>(held.start_time), static_cast<double>(fresh.start_time), 1.0)
        << "each boot epoch is rounded to the ms";

    enum class Before { Nothing, ContinueFirst, StopFirst, DestroyList };
    struct Step {
        const char* what;
        Before before;
        const ChildProcess* child;
        const char* name;
        char state;
    };
    const Step steps[] = {
        {"same pid, continued since: the held read", Before::ContinueFirst, &first, "held-first", 'T'},
        {"another pid: read anew", Before::Nothing, &second, "held-second", 'S'},
        {"the first pid after another: read anew", Before::Nothing, &first, "held-first", 'S'},
        {"same pid, stopped since: still the held read", Before::StopFirst, &first, "held-first", 'S'},
        {"the list destroyed: read anew", Before::DestroyList, &first, "held-first", 'T'},
    };
    for (const Step& step : steps) {
        if (step.before == Before::ContinueFirst || step.before == Before::StopFirst) {
            kill(first.pid(), step.before == Before::StopFirst ? SIGSTOP : SIGCONT);
            waitForState(first, step.before == Before::StopFirst ? 'T' : 'S');
        } else if (step.before == Before::DestroyList) {
            sigar_proc_list_destroy(sigar_, &list);
        }
        const auto pid = static_cast<sigar_pid_t>(step.child->pid());
        ASSERT_EQ(sigar_proc_state_get(sigar_, pid, &state), 0) << step.what;
        EXPECT_EQ(std::string(state.name), step.name) << step.what;
        EXPECT_EQ(state.state, step.state) << step.what;
        sigar_proc_cpu_t cpu;
        EXPECT_EQ(sigar_proc_cpu_get(sigar_, pid, &cpu), 0) << step.what;
    }
    sigar_close(watcher);
}

struct StatmPages {
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    bool operator==(const StatmPages& other) const { return size == other.size && resident == other.resident; }
};

StatmPages statmOf(pid_t pid) {
    StatmPages pages;
    std::ifstream("/proc/" + std::to_string(pid) + "/statm") >> pages.size >> pages.resident;
    return pages;
}

// Memory is statm's, whatever stat record a list holds: recent kernels report
// fewer resident pages in stat than in statm.
TEST_F(LinuxProcesses, MemoryFiguresAreStatmsInsideAndOutsideAHeldList) {
    const ChildProcess child = ChildProcess::fork(sleepForever);
    const auto pid = static_cast<sigar_pid_t>(child.pid());
    kill(child.pid(), SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid(), &status, WUNTRACED), child.pid());
    const auto pageBytes = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));

    const ListCase cases[] = {{"no list held", false}, {"the child's stat held", true}};
    for (const ListCase& c : cases) {
        sigar_proc_list_t list{};
        if (c.listHeld) {
            ASSERT_EQ(sigar_proc_list_get(sigar_, &list), 0) << c.what;
            sigar_proc_state_t state;
            ASSERT_EQ(sigar_proc_state_get(sigar_, pid, &state), 0) << c.what;
        }
        // Even a stopped process's pages may be reclaimed: compared between two equal statm reads.
        StatmPages before;
        StatmPages after;
        sigar_proc_mem_t mem{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            before = statmOf(child.pid());
            ASSERT_EQ(sigar_proc_mem_get(sigar_, pid, &mem), 0) << c.what;
            after = statmOf(child.pid());
        } while (!(before == after) && std::chrono::steady_clock::now() < deadline);
        ASSERT_TRUE(before == after) << c.what;
        EXPECT_GT(after.resident, 0u) << c.what;
        EXPECT_EQ(mem.size, after.size * pageBytes) << c.what;
        EXPECT_EQ(mem.resident, after.resident * pageBytes) << c.what;
        if (c.listHeld) {
            sigar_proc_list_destroy(sigar_, &list);
        }
    }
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
