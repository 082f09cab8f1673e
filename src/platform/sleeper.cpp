#include "platform/sleeper.h"

#include <thread>

namespace platform {
namespace {

class ThreadSleeper : public Sleeper {
 public:
  void sleepFor(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

Sleeper& threadSleeper() {
  static ThreadSleeper sleeper;
  return sleeper;
}

}  // namespace platform
