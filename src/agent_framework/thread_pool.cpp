#include "agent_framework/thread_pool.h"

#include <chrono>

namespace Agentpp {

void Thread::sleep(long milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ThreadPool::ThreadPool(int workers, AdaptiveSpin& flow) : flow_(flow) {
  const int count = workers > 0 ? workers : 1;
  for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
  for (auto& worker : workers_) {
    Worker& w = *worker;
    w.thread = std::thread([this, &w] { run_worker(w); });
  }
  std::unique_lock<std::mutex> guard(lock_);
  worker_started_.wait(guard, [&] { return started_ == workers_.size(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    for (auto& worker : workers_) worker->task_given.notify_one();
  }
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

ThreadPool::Worker* ThreadPool::claim_idle_worker() {
  for (auto& worker : workers_) {
    bool idle = false;
    if (!worker->busy.load(std::memory_order_relaxed) && worker->busy.compare_exchange_strong(idle, true)) {
      return worker.get();
    }
  }
  return nullptr;
}

// Spins, then sleeps in rounds of at most one second. A finishing worker
// wakes the sleeper: it clears busy before it reads handovers_waiting_, the
// sleeper counts itself before it looks for a worker, and both are
// sequentially consistent, so one of them sees the other.
ThreadPool::Worker* ThreadPool::wait_for_idle_worker() {
  Worker* idle = nullptr;
  if (!spin_until([&] { return (idle = claim_idle_worker()) != nullptr; }, flow_.window())) {
    std::unique_lock<std::mutex> guard(lock_);
    ++handovers_waiting_;
    while ((idle = claim_idle_worker()) == nullptr) worker_freed_.wait_for(guard, std::chrono::seconds(1));
    --handovers_waiting_;
  }
  return idle;
}

void ThreadPool::execute(Task task) {
  Worker* idle = claim_idle_worker();
  if (idle == nullptr) idle = wait_for_idle_worker();
  place(*idle);
  give(*idle, std::move(task));
}

// Far apart, the woken worker waits on the hand-over's processor: its wake-up
// needs no other processor woken, and it runs once the receiving thread has
// gone back to its own wait. Once requests flow it may run anywhere again,
// beside the receiving thread. The system is asked only when the processor
// changes; a worker whose placement is refused once (a container's processor
// set, a policy) stays where it may run.
void ThreadPool::place(Worker& worker) {
  if (worker.placement_refused) return;
  const int wanted = flow_.far_apart() ? platform::currentProcessor() : kAnywhere;
  if (wanted == worker.kept_on) return;
  if (wanted == kAnywhere ? worker.placement.restore() : worker.placement.keepOn(wanted)) {
    worker.kept_on = wanted;
    return;
  }
  worker.placement_refused = true;
  worker.placement.restore();
  worker.kept_on = kAnywhere;
}

// The same ordering argument as above, between has_task and sleeping.
void ThreadPool::give(Worker& worker, Task task) {
  worker.task = std::move(task);
  worker.has_task.store(true);
  if (worker.sleeping.load()) {
    pass_through_lock();
    worker.task_given.notify_one();
  }
}

bool ThreadPool::is_idle() {
  for (auto& worker : workers_) {
    if (worker->busy.load()) return false;
  }
  return true;
}

// False when the pool stops and no task is left.
bool ThreadPool::wait_for_task(Worker& worker) {
  auto given = [&] { return worker.has_task.load(std::memory_order_acquire) || stopping_.load(); };
  if (!spin_until(given, flow_.window())) {
    std::unique_lock<std::mutex> guard(lock_);
    worker.sleeping.store(true);
    worker.task_given.wait(guard, [&] { return worker.has_task.load() || stopping_.load(); });
    worker.sleeping.store(false);
  }
  return worker.has_task.load(std::memory_order_acquire);
}

void ThreadPool::finish_task(Worker& worker) {
  worker.busy.store(false);
  if (handovers_waiting_.load() > 0) {
    pass_through_lock();
    worker_freed_.notify_all();
  }
}

// Passing through the lock is enough to know the sleeper is waiting (it
// holds the lock from its last look until the wait releases it); waking it
// after the lock is free spares it waiting for the lock once it is woken.
void ThreadPool::pass_through_lock() { std::lock_guard<std::mutex> guard(lock_); }

// The placement is captured before any task can be handed over.
void ThreadPool::start(Worker& worker) {
  worker.placement = platform::ThreadPlacement::ofCallingThread();
  worker.placement_refused = !worker.placement.known();
  std::lock_guard<std::mutex> guard(lock_);
  ++started_;
  worker_started_.notify_one();
}

void ThreadPool::run_worker(Worker& worker) {
  start(worker);
  while (wait_for_task(worker)) {
    Task task = std::move(worker.task);
    worker.task = nullptr;
    worker.has_task.store(false, std::memory_order_relaxed);
    task();
    task = nullptr;
    finish_task(worker);
  }
}

}  // namespace Agentpp
