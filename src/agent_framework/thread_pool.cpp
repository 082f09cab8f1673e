#include "agent_framework/thread_pool.h"

#include <chrono>

#include "agent_framework/spin_wait.h"

namespace Agentpp {

namespace {

constexpr std::chrono::microseconds kWorkerSpin(200);
constexpr std::chrono::microseconds kHandOverSpin(50);

}  // namespace

void Thread::sleep(long milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ThreadPool::ThreadPool(int workers) {
  const int count = workers > 0 ? workers : 1;
  for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
  for (auto& worker : workers_) {
    Worker& w = *worker;
    w.thread = std::thread([this, &w] { run_worker(w); });
  }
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

ThreadPool::Worker* ThreadPool::find_idle_worker() {
  for (auto& worker : workers_) {
    if (!worker->busy) return worker.get();
  }
  return nullptr;
}

void ThreadPool::execute(Task task) {
  spin_until([this] { return busy_count_.load(std::memory_order_relaxed) < workers_.size(); }, kHandOverSpin);
  std::unique_lock<std::mutex> guard(lock_, std::defer_lock);
  lock_briefly_held(guard);
  Worker* idle = find_idle_worker();
  while (idle == nullptr) {
    ++handovers_waiting_;
    worker_freed_.wait_for(guard, std::chrono::seconds(1));
    --handovers_waiting_;
    idle = find_idle_worker();
  }
  idle->task = std::move(task);
  idle->busy = true;
  ++busy_count_;
  idle->has_task = true;
  if (idle->sleeping) idle->task_given.notify_one();
}

bool ThreadPool::is_idle() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& worker : workers_) {
    if (worker->busy) return false;
  }
  return true;
}

// Waits with guard held on return; false when the pool stops.
bool ThreadPool::wait_for_task(Worker& worker, std::unique_lock<std::mutex>& guard) {
  guard.unlock();
  spin_until([&] { return worker.has_task.load(std::memory_order_acquire) || stopping_.load(); }, kWorkerSpin);
  lock_briefly_held(guard);
  worker.sleeping = true;
  worker.task_given.wait(guard, [&] { return worker.has_task.load() || stopping_.load(); });
  worker.sleeping = false;
  return worker.has_task;
}

void ThreadPool::run_worker(Worker& worker) {
  std::unique_lock<std::mutex> guard(lock_);
  while (wait_for_task(worker, guard)) {
    Task task = std::move(worker.task);
    worker.task = nullptr;
    worker.has_task = false;
    guard.unlock();
    task();
    task = nullptr;
    lock_briefly_held(guard);
    worker.busy = false;
    --busy_count_;
    if (handovers_waiting_ > 0) worker_freed_.notify_all();
  }
}

}  // namespace Agentpp
