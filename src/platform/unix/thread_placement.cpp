#include "platform/thread_placement.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

struct ThreadPlacement::State {
  pid_t thread = 0;
  cpu_set_t processors{};
  int policy = SCHED_OTHER;
  sched_param priority{};
  bool batch = false;  // switched to SCHED_BATCH by keepOn
};

int currentProcessor() { return sched_getcpu(); }

ThreadPlacement ThreadPlacement::ofCallingThread() {
  auto state = std::make_unique<State>();
  state->thread = static_cast<pid_t>(syscall(SYS_gettid));
  state->policy = sched_getscheduler(state->thread);
  if (sched_getaffinity(state->thread, sizeof state->processors, &state->processors) != 0 ||
      state->policy < 0 || sched_getparam(state->thread, &state->priority) != 0) {
    return ThreadPlacement();
  }
  ThreadPlacement placement;
  placement.state_ = std::move(state);
  return placement;
}

ThreadPlacement::ThreadPlacement() = default;
ThreadPlacement::~ThreadPlacement() = default;
ThreadPlacement::ThreadPlacement(ThreadPlacement&& other) noexcept = default;
ThreadPlacement& ThreadPlacement::operator=(ThreadPlacement&& other) noexcept = default;

// A thread the administrator gave another policy (real time, idle, batch)
// keeps it: only the usual one is lowered to batch.
bool ThreadPlacement::keepOn(int processor) {
  if (!state_ || processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  if (sched_setaffinity(state_->thread, sizeof one, &one) != 0) return false;
  if (state_->policy == SCHED_OTHER && !state_->batch) {
    const sched_param none{};
    state_->batch = sched_setscheduler(state_->thread, SCHED_BATCH, &none) == 0;
  }
  return true;
}

bool ThreadPlacement::restore() {
  if (!state_) return false;
  const bool placed = sched_setaffinity(state_->thread, sizeof state_->processors, &state_->processors) == 0;
  if (state_->batch && sched_setscheduler(state_->thread, state_->policy, &state_->priority) == 0) {
    state_->batch = false;
  }
  return placed && !state_->batch;
}

}  // namespace platform
