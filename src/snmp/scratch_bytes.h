// Byte buffers that message handling reuses from one message to the next, so
// a response allocates nothing once the buffers have grown. A process-wide pool
// owns them and threads keep plain pointers to those they use: MinGW-w64 runs
// the destructors of thread-local objects after it has freed their storage,
// which crashes a Windows thread as it ends, so no thread-local object here has
// a destructor.
#pragma once

#include <vector>

namespace Snmp_pp {

class ScratchBytes {
 public:
  ScratchBytes();   // borrows a buffer, empty or holding an earlier message
  ~ScratchBytes();  // gives it back for the next borrower
  ScratchBytes(const ScratchBytes&) = delete;
  ScratchBytes& operator=(const ScratchBytes&) = delete;

  std::vector<unsigned char>& get() { return *buffer_; }

 private:
  std::vector<unsigned char>* buffer_;
};

}  // namespace Snmp_pp
