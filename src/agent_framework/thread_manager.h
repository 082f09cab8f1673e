// The lock every MIB object carries, and a guard over it.
//
// The lock is deliberately not re-entrant, but taking it twice on one thread
// must neither deadlock nor be undefined behaviour: a second take by the
// holder is reported and does not block, and one release by the holder frees
// it. A release by a thread that does not hold it, or of a free lock, is
// reported and ignored.
//
// The owner's thread id is taken with an atomic exchange; a taker that finds
// the lock held spins briefly (objects are held for microseconds) and then
// sleeps on a condition variable until a release wakes it. The object must
// outlive every thread that takes or releases its lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Agentpp {

class ThreadManager {
 public:
  ThreadManager() = default;
  virtual ~ThreadManager() = default;
  ThreadManager(const ThreadManager&) = delete;
  ThreadManager& operator=(const ThreadManager&) = delete;

  void start_synch();
  void end_synch();
  // Takes the lock when it is free; false when it is held.
  bool try_synch();
  // Whether the calling thread holds the lock.
  bool is_held_by_caller() const;

 private:
  bool try_take(std::thread::id me);

  std::atomic<std::thread::id> owner_{std::thread::id()};
  std::atomic<int> sleepers_{0};
  std::mutex sleep_lock_;
  std::condition_variable released_;
};

// Holds a ThreadManager's lock for its own lifetime.
class ThreadSynchronize {
 public:
  explicit ThreadSynchronize(ThreadManager& lock) : lock_(lock) { lock_.start_synch(); }
  ~ThreadSynchronize() { lock_.end_synch(); }
  ThreadSynchronize(const ThreadSynchronize&) = delete;
  ThreadSynchronize& operator=(const ThreadSynchronize&) = delete;

 private:
  ThreadManager& lock_;
};

}  // namespace Agentpp
