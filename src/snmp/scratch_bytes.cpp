#include "snmp/scratch_bytes.h"

#include <memory>
#include <mutex>

namespace Snmp_pp {
namespace {

// Buffers not lent out at the moment; each is owned by the pool until the
// process ends, so there are only ever as many as were in use at once.
class ScratchPool {
 public:
  std::vector<unsigned char>* take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.empty()) {
      owned_.push_back(std::make_unique<std::vector<unsigned char>>());
      return owned_.back().get();
    }
    std::vector<unsigned char>* buffer = idle_.back();
    idle_.pop_back();
    return buffer;
  }
  void give_back(std::vector<unsigned char>* buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(buffer);
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::vector<unsigned char>>> owned_;
  std::vector<std::vector<unsigned char>*> idle_;
};

ScratchPool& pool() {
  static ScratchPool instance;
  return instance;
}

}  // namespace

ScratchBytes::ScratchBytes() : buffer_(pool().take()) {}

ScratchBytes::~ScratchBytes() { pool().give_back(buffer_); }

}  // namespace Snmp_pp
