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

#include "agent_framework/spin_wait.h"
#include "platform/thread_placement.h"

namespace Agentpp {

class Thread {
 public:
  // Sleeps the given milliseconds (nothing for 0 or less).
  static void sleep(long milliseconds);
};

// A fixed set of worker threads, started by the constructor and joined by the
// destructor. A task is handed to an idle worker; the hand-over waits while
// every worker is busy. The hand-over itself takes no lock: a worker is
// claimed and given its task through atomics, and the mutex is only taken to
// wake a sleeping worker or a waiting hand-over. Workers and the hand-over
// spin before they sleep only while requests follow closely (flow); while
// they are far apart, a worker is kept on the processor of the hand-over
// that gives it its task.
class ThreadPool {
 public:
  using Task = std::function<void()>;

  // At least one worker is started, whatever the count; each has started
  // when this returns.
  explicit ThreadPool(int workers, AdaptiveSpin& flow = request_flow());
  // Lets every worker finish its task, then joins them.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Hands task to an idle worker, waiting in rounds of at most one second
  // while all are busy. Safe from several threads (a worker is claimed with
  // a compare-and-swap); the worker counts as busy before this returns.
  void execute(Task task);
  // Whether every worker is idle.
  bool is_idle();
  std::size_t size() const { return workers_.size(); }

 private:
  static constexpr int kAnywhere = -1;  // kept on no processor

  struct Worker {
    std::thread thread;
    std::condition_variable task_given;
    Task task;                          // written by the hand-over before has_task
    std::atomic<bool> busy{false};      // claimed by a hand-over until its task is done
    std::atomic<bool> has_task{false};  // task given and not yet taken
    std::atomic<bool> sleeping{false};
    // The worker's own, captured as it starts. Afterwards only the
    // hand-over that claimed the worker touches these.
    platform::ThreadPlacement placement;
    int kept_on = kAnywhere;
    bool placement_refused = false;
  };

  void run_worker(Worker& worker);
  void start(Worker& worker);
  bool wait_for_task(Worker& worker);
  Worker* claim_idle_worker();
  Worker* wait_for_idle_worker();
  void place(Worker& worker);
  void give(Worker& worker, Task task);
  void finish_task(Worker& worker);
  void pass_through_lock();

  AdaptiveSpin& flow_;
  std::mutex lock_;
  std::condition_variable worker_freed_;
  std::condition_variable worker_started_;
  std::size_t started_ = 0;
  std::atomic<int> handovers_waiting_{0};
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stopping_{false};
};

}  // namespace Agentpp
