#include "agent_framework/thread_manager.h"

#include "agent_framework/framework_log.h"
#include "agent_framework/spin_wait.h"

namespace Agentpp {

using namespace Snmp_pp;

namespace {

constexpr std::chrono::microseconds kSpinLimit(20);

}  // namespace

bool ThreadManager::try_take(std::thread::id me) {
  std::thread::id free;
  return owner_.compare_exchange_strong(free, me);
}

void ThreadManager::start_synch() {
  const std::thread::id me = std::this_thread::get_id();
  if (owner_.load() == me) {
    log_framework(WARNING_LOG | 1, "ThreadManager: recursive locking");
    return;
  }
  if (spin_until([&] { return owner_.load(std::memory_order_relaxed) == std::thread::id() && try_take(me); },
                 kSpinLimit)) {
    return;
  }
  std::unique_lock<std::mutex> guard(sleep_lock_);
  ++sleepers_;
  // A release between a failed take and the wait cannot be missed: it
  // notifies under sleep_lock_, which this thread holds until it waits.
  while (!try_take(me)) released_.wait(guard);
  --sleepers_;
}

bool ThreadManager::try_synch() { return try_take(std::this_thread::get_id()); }

void ThreadManager::end_synch() {
  const std::thread::id me = std::this_thread::get_id();
  const std::thread::id owner = owner_.load();
  if (owner != me) {
    log_framework(WARNING_LOG | 1, owner == std::thread::id()
                                       ? "ThreadManager: release of a free lock ignored"
                                       : "ThreadManager: release by a thread not holding the lock ignored");
    return;
  }
  owner_.store(std::thread::id());
  if (sleepers_.load() > 0) {
    std::lock_guard<std::mutex> guard(sleep_lock_);
    released_.notify_one();
  }
}

bool ThreadManager::is_held_by_caller() const { return owner_.load() == std::this_thread::get_id(); }

}  // namespace Agentpp
