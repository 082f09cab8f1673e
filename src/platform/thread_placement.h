// Keeping a thread on one processor for a while, then giving it back the
// processors it may run on. A thread woken on the processor its waker runs on
// needs no second processor woken: on a virtual machine such a wake-up costs
// tens of microseconds of latency and processor time.
#pragma once

#include <memory>

namespace platform {

// The processor the calling thread runs on, or -1 when the system does not tell.
int currentProcessor();

class ThreadPlacement {
 public:
  // The calling thread's processors and scheduling as they are now; an
  // empty placement when the system does not tell them.
  static ThreadPlacement ofCallingThread();

  ThreadPlacement();
  ~ThreadPlacement();
  ThreadPlacement(ThreadPlacement&& other) noexcept;
  ThreadPlacement& operator=(ThreadPlacement&& other) noexcept;

  bool known() const { return state_ != nullptr; }
  // Keeps the thread on processor. On Linux a thread scheduled as usual is
  // also scheduled as a batch thread meanwhile, so that being woken does not
  // take the processor from its waker before the waker's own wait. False
  // when the processor is refused (or the placement is empty).
  bool keepOn(int processor);
  // Gives back the processors and scheduling captured.
  bool restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
