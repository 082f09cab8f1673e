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

// Polls ready() for at most limit; true as soon as it holds.
template <typename Ready>
bool spin_until(Ready ready, std::chrono::microseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (ready()) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// How long to spin before sleeping, from how long the last wait took: while
// requests follow each other closely (a manager walking a table pauses a few
// hundred microseconds between requests) a longer spin saves the wake-up on
// every request; after an idle spell it falls back to the short spin, so an
// idle agent never burns CPU for long.
class AdaptiveSpin {
 public:
  AdaptiveSpin(std::chrono::microseconds idle_spin, std::chrono::microseconds flowing_spin)
      : idle_spin_(idle_spin), flowing_spin_(flowing_spin) {}

  std::chrono::microseconds window() const {
    return flowing_.load(std::memory_order_relaxed) ? flowing_spin_ : idle_spin_;
  }
  // Call when the wait that began at started ends with work to do.
  void waited_since(std::chrono::steady_clock::time_point started) {
    flowing_.store(std::chrono::steady_clock::now() - started < flowing_spin_, std::memory_order_relaxed);
  }

 private:
  const std::chrono::microseconds idle_spin_;
  const std::chrono::microseconds flowing_spin_;
  // Only a hint, so a thread that shares it with another needs no lock.
  std::atomic<bool> flowing_{false};
};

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
