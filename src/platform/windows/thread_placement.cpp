/*
 * Pins the calling thread to one processor and later puts back the processor set it had.
 * ofCallingThread opens a handle to the current thread and saves its group affinity in State;
 * keepOn and restore then act on that handle. An empty placement, from a failed capture or default
 * construction, makes both return false. Processors are numbered across groups as group times 64
 * plus the index within the group, the same numbering currentProcessor reports.
 */
#include "platform/thread_placement.h"

#include <windows.h>

namespace platform {

namespace {

constexpr int kProcessorsPerGroup = 64;

}  // namespace

// Windows has no counterpart of a batch thread: only the processors change.
struct ThreadPlacement::State {
  // Thread handle from OpenThread, owned by State and closed by its destructor.
  HANDLE thread = nullptr;
  // Affinity saved at capture; restore applies it again.
  GROUP_AFFINITY processors{};
  ~State() {
    if (thread != nullptr) CloseHandle(thread);
  }
};

int currentProcessor() {
  PROCESSOR_NUMBER number{};
  GetCurrentProcessorNumberEx(&number);
  return number.Group * kProcessorsPerGroup + number.Number;
}

ThreadPlacement ThreadPlacement::ofCallingThread() {
  auto state = std::make_unique<State>();
  state->thread = OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
  if (state->thread == nullptr || !GetThreadGroupAffinity(state->thread, &state->processors)) {
    // On failure the opened handle, if any, is closed as state is destroyed.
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

bool ThreadPlacement::keepOn(int processor) {
  if (!state_ || processor < 0) return false;
  GROUP_AFFINITY one{};
  // For example, processor 70 gives group 1 and mask bit 6.
  one.Group = static_cast<WORD>(processor / kProcessorsPerGroup);
  one.Mask = static_cast<KAFFINITY>(1) << (processor % kProcessorsPerGroup);
  return SetThreadGroupAffinity(state_->thread, &one, nullptr) != 0;
}

bool ThreadPlacement::restore() {
  return state_ && SetThreadGroupAffinity(state_->thread, &state_->processors, nullptr) != 0;
}

}  // namespace platform
