// The workers that serve requests, and a sleep helper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Agentpp {

class Thread {
 public:
  // Sleeps the given milliseconds (nothing for 0 or less).
  static void sleep(long milliseconds);
};

// A fixed set of worker threads, started by the constructor and joined by the
// destructor. A task is handed to an idle worker; the hand-over waits while
// every worker is busy. Under load, a worker that finished a task and the
// hand-over waiting for a worker both spin briefly before they sleep.
class ThreadPool {
 public:
  using Task = std::function<void()>;

  // At least one worker is started, whatever the count.
  explicit ThreadPool(int workers);
  // Lets every worker finish its task, then joins them.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Hands task to an idle worker, waiting in rounds of at most one second
  // while all are busy. The worker counts as busy before this returns.
  void execute(Task task);
  // Whether every worker is idle.
  bool is_idle();
  std::size_t size() const { return workers_.size(); }

 private:
  struct Worker {
    std::thread thread;
    std::condition_variable task_given;
    Task task;
    bool busy = false;
    bool sleeping = false;
    std::atomic<bool> has_task{false};
  };

  void run_worker(Worker& worker);
  bool wait_for_task(Worker& worker, std::unique_lock<std::mutex>& guard);
  Worker* find_idle_worker();

  std::mutex lock_;
  std::condition_variable worker_freed_;
  int handovers_waiting_ = 0;
  std::atomic<std::size_t> busy_count_{0};
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stopping_{false};
};

}  // namespace Agentpp
