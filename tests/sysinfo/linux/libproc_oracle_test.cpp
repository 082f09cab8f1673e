// libproc2's own process reader as an oracle: for ASCII-named processes its
// name, state, resident memory and start ticks must match the backend's.
#include "child_process.h"
#include "sysinfo/sigar.h"

#include <gtest/gtest.h>

#include <libproc2/pids.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using hp::sysinfo::test::ChildProcess;

// The items the oracle fetches for each pid; their order fixes the positions that the enum below
// names, so the two lists must change together.
enum pids_item kItems[] = {PIDS_ID_PID, PIDS_CMD, PIDS_STATE, PIDS_MEM_RES, PIDS_TICS_BEGAN};
// Positions in kItems, passed as the first argument of PIDS_VAL to pick one fetched value out of a
// stack.
enum { kPid, kName, kState, kResidentKiB, kStartTicks };

// Runs in a forked child and never returns: it sets the name that both readers report as the
// process name, then sleeps in pause() until it is killed.
void pauseAs(const char* name) {
    prctl(PR_SET_NAME, name, 0, 0, 0);
    for (;;) {
        pause();
    }
}

// Renamed and asleep in pause(), so nothing about it changes while it is compared.
void waitUntilPaused(sigar_t* sigar, pid_t pid) {
    // Gives up after 60 s without failing; the comparisons that follow then show what was not
    // reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        sigar_proc_state_t state;
        // Ready once the backend sees the new "oracle-" name and the sleeping state 'S', that is,
        // prctl has run and the child sits in pause().
        if (sigar_proc_state_get(sigar, static_cast<sigar_pid_t>(pid), &state) == 0 &&
            std::string(state.name).rfind("oracle-", 0) == 0 && state.state == 'S') {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(LibprocOracle, OwnReaderAgreesWithLibproc2OnPausedChildren) {
    const ChildProcess first = ChildProcess::fork([] { pauseAs("oracle-one"); });
    const ChildProcess second = ChildProcess::fork([] { pauseAs("oracle-two"); });
    const ChildProcess stopped = ChildProcess::fork([] { pauseAs("oracle-stop"); });
    sigar_t* sigar = nullptr;
    ASSERT_EQ(sigar_open(&sigar), 0);
    for (const ChildProcess* child : {&first, &second, &stopped}) {
        waitUntilPaused(sigar, child->pid());
    }
    // The third child is stopped so that a 'T' state is compared too; waitpid with WUNTRACED
    // returns only once the stop has taken effect, so both readers see it.
    kill(stopped.pid(), SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(stopped.pid(), &status, WUNTRACED), stopped.pid());

    pids_info* oracle = nullptr;
    // A negative return is failure; the ASSERT ends the test before the select could use a null
    // info.
    ASSERT_GE(procps_pids_new(&oracle, kItems, static_cast<int>(std::size(kItems))), 0);
    unsigned pids[] = {static_cast<unsigned>(first.pid()), static_cast<unsigned>(second.pid()),
                       static_cast<unsigned>(stopped.pid())};
    // Selects just the three children's pids, so the loop below sees at most these three; the
    // count check after it shows none was lost.
    pids_fetch* fetched = procps_pids_select(oracle, pids, 3, PIDS_SELECT_PID);
    ASSERT_NE(fetched, nullptr);
    // Clock ticks per second, to turn the oracle's start ticks since boot into ms.
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);

    std::set<long long> bootEpochs;
    int compared = 0;
    for (int i = 0; i < fetched->counts->total; ++i) {
        const pids_stack* stack = fetched->stacks[i];
        const auto pid = static_cast<sigar_pid_t>(PIDS_VAL(kPid, s_int, stack, oracle));
        sigar_proc_state_t state;
        sigar_proc_mem_t mem;
        sigar_proc_cpu_t cpu;
        ASSERT_EQ(sigar_proc_state_get(sigar, pid, &state), 0);
        ASSERT_EQ(sigar_proc_mem_get(sigar, pid, &mem), 0);
        ASSERT_EQ(sigar_proc_cpu_get(sigar, pid, &cpu), 0);
        EXPECT_EQ(std::string(state.name), PIDS_VAL(kName, str, stack, oracle));
        EXPECT_EQ(state.state, PIDS_VAL(kState, s_ch, stack, oracle)) << state.name;
        // The backend's resident figure is in bytes and the oracle's in KiB, so the bytes are
        // divided by 1024: 4096000 bytes compares as 4000.
        EXPECT_EQ(mem.resident / 1024, PIDS_VAL(kResidentKiB, ul_int, stack, oracle)) << state.name;
        // Start times minus the oracle's start ticks leave the same boot epoch for every process.
        const auto startTicks = PIDS_VAL(kStartTicks, ull_int, stack, oracle);
        // start_time is in wall-clock ms; subtracting ticks*1000/ticksPerSecond, e.g. 250 ticks at
        // 100 Hz giving 2500 ms, leaves the boot time the backend used for that process.
        bootEpochs.insert(static_cast<long long>(cpu.start_time) -
                          static_cast<long long>(startTicks * 1000 / static_cast<unsigned long long>(ticksPerSecond)));
        ++compared;
    }
    EXPECT_EQ(compared, 3);
    // One element means that start time minus start ticks gave the same value for every compared
    // process.
    EXPECT_EQ(bootEpochs.size(), 1u);
    sigar_close(sigar);
    procps_pids_unref(&oracle);
}

}  // namespace
