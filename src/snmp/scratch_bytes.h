// Byte buffers that message handling reuses from one message to the next, so
// a response allocates nothing once the buffers have grown. They are lent from
// a process-wide pool rather than kept in thread-local storage: MinGW-w64 runs
// the destructors of thread-local objects after it has freed their storage,
// which crashes a Windows thread as it ends.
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
