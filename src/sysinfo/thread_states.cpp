/*
 * Derives a process's one-letter state from its thread samples. The first runnable thread decides
 * 'R' at once; otherwise terminated threads are skipped, and the live ones are counted along with
 * how many of them are suspended.
 */
#include "sysinfo/thread_states.h"

namespace hp::sysinfo {
namespace {

bool isRunnable(unsigned state) {
    switch (state) {
        case kThreadReady:
        case kThreadRunning:
        case kThreadStandby:
        case kThreadTransition:
        case kThreadDeferredReady:
            return true;
        default:
            return false;
    }
}

bool isSuspended(const ThreadSample& thread) {
    return thread.state == kThreadWaiting &&
           (thread.waitReason == kWaitSuspended || thread.waitReason == kWaitWrSuspended);
}

}  // namespace

char processStateLetter(unsigned long long pid, const ThreadSample* threads, std::size_t count) {
    if (pid == 0) {
        return 'I';
    }
    std::size_t live = 0;
    std::size_t suspended = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (isRunnable(threads[i].state)) {
            return 'R';
        }
        if (threads[i].state != kThreadTerminated) {
            ++live;
            suspended += isSuspended(threads[i]) ? 1 : 0;
        }
    }
    // An empty sample list (count 0) also ends here and reads 'Z'.
    if (live == 0) {
        return 'Z';
    }
    // Three live threads with two suspended give 'S'; all three suspended give 'T'.
    return suspended == live ? 'T' : 'S';
}

}  // namespace hp::sysinfo
