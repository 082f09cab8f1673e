// Waiting a while, behind an interface so that logic which polls can be tested
// without waiting.
#pragma once

#include <chrono>

namespace platform {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

// The real one: blocks the calling thread for the duration.
Sleeper& threadSleeper();

}  // namespace platform
