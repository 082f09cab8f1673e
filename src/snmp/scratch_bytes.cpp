#include "snmp/scratch_bytes.h"

#include <memory>
#include <mutex>

namespace Snmp_pp {
namespace {

// Owns every buffer ever lent, until the process ends.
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

// Each thread keeps the buffers it gave back in plain pointers (nothing to
// destroy when it ends), so a busy thread borrows without taking a lock. The
// buffers of an ended thread stay with the pool until the process ends.
constexpr int kKeptPerThread = 8;
thread_local std::vector<unsigned char>* t_kept[kKeptPerThread];
thread_local int t_keptCount = 0;

}  // namespace

ScratchBytes::ScratchBytes()
    : buffer_(t_keptCount > 0 ? t_kept[--t_keptCount] : pool().take()) {}

ScratchBytes::~ScratchBytes() {
  if (t_keptCount < kKeptPerThread) {
    t_kept[t_keptCount++] = buffer_;
  } else {
    pool().give_back(buffer_);
  }
}

}  // namespace Snmp_pp
