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

// How long the threads of the request path spin before they sleep, and
// whether they wait beside the receiving thread. Waking a sleeping thread
// costs tens of microseconds of CPU (more on a virtual machine, where the
// idle processor has to be woken too), so spinning pays only while requests
// follow closely. The receiving thread leads: it measures the gap from the
// start of each wait to the datagram's arrival, and the workers and the
// hand-over follow its state, since a request reaches them only through it.
//
// The arrival is the time the system stamped on the datagram where it gives
// one, so the gap does not include the leader's own wake-up and tells, also
// while the threads sleep, whether a spin would have caught the datagram. A
// datagram already waiting gives a gap below zero.
//
// Far apart (as an agent starts), the threads only look once before they
// sleep; kCloseGapsToFlow close gaps in a row start the flow, in which every
// thread spins; kLongGapsToSettle longer gaps in a row end it again.
class AdaptiveSpin {
 public:
  // Enough long gaps to ride over the slow exchanges after a pause (a
  // refresh tick, a manager's hiccup) without spinning through a walk whose
  // manager takes its time over every answer.
  static constexpr int kLongGapsToSettle = 8;
  // One close gap may be two managers' requests meeting by chance.
  static constexpr int kCloseGapsToFlow = 2;

  struct Windows {
    std::chrono::microseconds idle;       // the look while requests are far apart
    std::chrono::microseconds spin;       // the spin while they follow closely
    std::chrono::microseconds close_gap;  // a gap shorter than this is close
  };

  explicit AdaptiveSpin(const Windows& windows) : windows_(windows) {}

  // The spin for a wait about to begin, for the leader and followers alike.
  std::chrono::microseconds window() const { return far_apart() ? windows_.idle : windows_.spin; }
  bool far_apart() const { return far_apart_.load(std::memory_order_relaxed); }
  // The leader calls this for every datagram it takes, with the gap from the
  // start of its wait to the datagram's arrival.
  void waited(std::chrono::nanoseconds gap) {
    const bool close = gap < windows_.close_gap;
    const bool far_apart = this->far_apart();
    if (close != far_apart) {
      in_a_row_.store(0, std::memory_order_relaxed);
      return;
    }
    const int in_a_row = in_a_row_.load(std::memory_order_relaxed) + 1;
    if (in_a_row < (far_apart ? kCloseGapsToFlow : kLongGapsToSettle)) {
      in_a_row_.store(in_a_row, std::memory_order_relaxed);
      return;
    }
    in_a_row_.store(0, std::memory_order_relaxed);
    far_apart_.store(!far_apart, std::memory_order_relaxed);
  }

 private:
  const Windows windows_;
  // Only hints, written by the leader alone, so the threads that read them
  // need no lock.
  std::atomic<bool> far_apart_{true};
  std::atomic<int> in_a_row_{0};  // gaps in a row that speak for a change
};

// The request path's shared spin state: one look while requests are far
// apart; while they follow within 50 us, about what waking a sleeping thread
// costs on a virtual machine, a spin of up to 250 us, which rides over a
// manager's occasional slower answer. A manager that works over every answer
// for longer (a walk printing its rows) is served by sleeping threads.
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
