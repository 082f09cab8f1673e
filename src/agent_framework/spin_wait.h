// Brief busy waiting before a thread goes to sleep: on the request path a
// wake-up through the scheduler costs far more than the few microseconds a
// lock is held or the next request takes to arrive.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Agentpp {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Polls ready() for at most limit; true as soon as it holds. A limit of zero
// is a single look.
template <typename Ready>
bool spin_until(Ready ready, std::chrono::microseconds limit) {
  if (limit.count() <= 0) return ready();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (ready()) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// How long the threads of the request path spin before they sleep. Waking a
// sleeping thread costs tens of microseconds of CPU (more on a virtual
// machine, where the idle processor has to be woken too), so spinning pays
// only while requests follow closely. The receiving thread leads: it
// measures the gaps between datagrams, and the workers and the hand-over
// follow its state, since a request reaches them only through it.
//
// While gaps are close every thread spins before it sleeps; after
// kLongWaitsToSettle longer gaps in a row requests count as far apart and
// the threads only look once. A gap measured while the threads sleep is
// lengthened by the wake-ups (ours, and the manager's, whose processor has
// gone idle too; a hypervisor wakes an idle processor faster only after it
// has been woken quickly for a while), so it cannot show that requests
// would follow closely again. Settled, only a probe restarts the flow: every
// kProbeEvery-th wait starts up to kProbeWaits waits in which every thread
// spins, ended by the first close gap.
class AdaptiveSpin {
 public:
  // Enough long gaps to ride over the slow exchanges after a pause (a
  // refresh tick, a manager's hiccup) without spinning through a walk whose
  // manager takes its time over every answer.
  static constexpr int kLongWaitsToSettle = 8;
  static constexpr unsigned kProbeEvery = 512;
  static constexpr int kProbeWaits = 16;

  struct Windows {
    std::chrono::microseconds idle;       // the look while requests are far apart
    std::chrono::microseconds spin;       // the spin while they follow closely, or in a probe
    std::chrono::microseconds close_gap;  // a gap shorter than this is close
  };

  explicit AdaptiveSpin(const Windows& windows) : windows_(windows) {}

  // The leader's spin for the wait about to begin; may start a probe.
  std::chrono::microseconds window() {
    if (!settled() || probing()) return windows_.spin;
    const unsigned waits = settled_waits_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (waits % kProbeEvery != 0) return windows_.idle;
    probe_waits_.store(kProbeWaits, std::memory_order_relaxed);
    return windows_.spin;
  }
  // A follower's spin, from the leader's state.
  std::chrono::microseconds follower_window() const {
    return !settled() || probing() ? windows_.spin : windows_.idle;
  }
  // The leader calls this when a wait ends with work, with the time it took.
  // Settled, a close gap between sleeps proves nothing: it may turn long as
  // soon as the threads spin (on a shared host their processors are then
  // taken from the manager's).
  void waited(std::chrono::nanoseconds elapsed) {
    const bool was_probing = probing();
    if (elapsed >= windows_.close_gap) {
      note_long_wait(was_probing);
    } else if (!settled() || was_probing) {
      long_waits_.store(0, std::memory_order_relaxed);
      probe_waits_.store(0, std::memory_order_relaxed);
    }
  }
  void waited_since(std::chrono::steady_clock::time_point started) {
    waited(std::chrono::steady_clock::now() - started);
  }

 private:
  bool settled() const { return long_waits_.load(std::memory_order_relaxed) >= kLongWaitsToSettle; }
  bool probing() const { return probe_waits_.load(std::memory_order_relaxed) > 0; }
  void note_long_wait(bool was_probing) {
    const int long_waits = long_waits_.load(std::memory_order_relaxed);
    if (long_waits < kLongWaitsToSettle) long_waits_.store(long_waits + 1, std::memory_order_relaxed);
    if (was_probing) probe_waits_.store(probe_waits_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  }

  const Windows windows_;
  // Only hints, so the threads that read them need no lock. Starts settled:
  // an agent that was just started has no requests flowing yet.
  std::atomic<int> long_waits_{kLongWaitsToSettle};
  std::atomic<unsigned> settled_waits_{0};
  std::atomic<int> probe_waits_{0};
};

// The request path's shared spin state: one look while requests are far
// apart; while they follow within 50 us, a spin of up to 250 us, which rides
// over a manager's occasional slower answer.
inline AdaptiveSpin& request_flow() {
  static AdaptiveSpin flow({std::chrono::microseconds(0), std::chrono::microseconds(250),
                            std::chrono::microseconds(50)});
  return flow;
}

// Takes a mutex that is held for microseconds at a time, spinning briefly
// before it sleeps.
inline void lock_briefly_held(std::mutex& mutex) {
  if (!spin_until([&] { return mutex.try_lock(); }, std::chrono::microseconds(20))) mutex.lock();
}

// The same for a unique_lock that does not own its mutex yet.
inline void lock_briefly_held(std::unique_lock<std::mutex>& guard) {
  if (!spin_until([&] { return guard.try_lock(); }, std::chrono::microseconds(20))) guard.lock();
}

// A lock_guard that takes its mutex with lock_briefly_held.
class BriefLock {
 public:
  explicit BriefLock(std::mutex& mutex) : mutex_(mutex) { lock_briefly_held(mutex_); }
  ~BriefLock() { mutex_.unlock(); }
  BriefLock(const BriefLock&) = delete;
  BriefLock& operator=(const BriefLock&) = delete;

 private:
  std::mutex& mutex_;
};

}  // namespace Agentpp
