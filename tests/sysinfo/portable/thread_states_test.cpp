#include "sysinfo/thread_states.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace hp::sysinfo;

constexpr unsigned kWaitUserRequest = 6;
constexpr unsigned kWaitExecutive = 0;

struct StateCase {
    const char* what;
    unsigned long long pid;
    std::vector<ThreadSample> threads;
    char letter;
};

TEST(ProcessStateLetter, DerivedFromTheThreads) {
    const ThreadSample running{kThreadRunning, 0};
    const ThreadSample ready{kThreadReady, 0};
    const ThreadSample waiting{kThreadWaiting, kWaitUserRequest};
    const ThreadSample suspended{kThreadWaiting, kWaitSuspended};
    const ThreadSample wrSuspended{kThreadWaiting, kWaitWrSuspended};
    const ThreadSample terminated{kThreadTerminated, kWaitExecutive};
    const StateCase cases[] = {
        {"one running thread", 40, {waiting, running, suspended}, 'R'},
        {"ready to run", 40, {waiting, ready}, 'R'},
        {"stack paged out but ready", 40, {{kThreadTransition, 0}}, 'R'},
        {"standing by", 40, {{kThreadStandby, 0}}, 'R'},
        {"deferred ready", 40, {{kThreadDeferredReady, 0}}, 'R'},
        {"still being set up", 40, {{kThreadInitialized, 0}, {kThreadInitialized, 0}}, 'S'},
        {"all waiting", 40, {waiting, waiting}, 'S'},
        {"some suspended, some waiting", 40, {suspended, waiting}, 'S'},
        {"all suspended", 40, {suspended, wrSuspended}, 'T'},
        {"suspended beside an ended thread", 40, {terminated, suspended}, 'T'},
        {"only ended threads", 40, {terminated, terminated}, 'Z'},
        {"no thread at all", 40, {}, 'Z'},
        {"unknown state waits", 40, {{9, 0}}, 'S'},
        {"the idle process", 0, {running, running}, 'I'},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(processStateLetter(c.pid, c.threads.data(), c.threads.size()), c.letter) << c.what;
    }
}

}  // namespace
