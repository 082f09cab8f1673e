// The state letter of a Windows process, from the states of its threads.
#ifndef HOSTPROBE_SYSINFO_THREAD_STATES_H
#define HOSTPROBE_SYSINFO_THREAD_STATES_H

#include <cstddef>

namespace hp::sysinfo {

// The kernel's thread states and the two wait reasons of a suspended thread,
// as documented (the Windows backend checks them against its headers).
enum ThreadState : unsigned {
    kThreadInitialized = 0,
    kThreadReady = 1,
    kThreadRunning = 2,
    kThreadStandby = 3,
    kThreadTerminated = 4,
    kThreadWaiting = 5,
    kThreadTransition = 6,
    kThreadDeferredReady = 7,
};
enum WaitReason : unsigned {
    kWaitSuspended = 5,
    kWaitWrSuspended = 12,
};

struct ThreadSample {
    unsigned state;
    unsigned waitReason;
};

// Windows has no process state, so the letter is derived from the threads:
//  'R' when a thread runs or is ready to run (Transition included: ready, only
//      its stack is paged out);
//  'T' when every live thread waits because it is suspended (a stopped process);
//  'S' when the live threads wait for anything else or are still being set up
//      (Initialized: not yet handed to the scheduler; Wine reports every
//      thread so, and its processes thus read 'S');
//  'Z' when no live thread is left (an ended process whose object is still held).
// The idle process (pid 0) is 'I' whatever its threads do: they always "run".
char processStateLetter(unsigned long long pid, const ThreadSample* threads, std::size_t count);

}  // namespace hp::sysinfo

#endif
