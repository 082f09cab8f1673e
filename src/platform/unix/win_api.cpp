#include "platform/win_api.h"

#include <unistd.h>

// The kernel's link to the executable resolves symlinks, so the directory is
// that of the real file; a replaced binary reads "<path> (deleted)", which
// leaves its directory part intact.
unsigned long GetModuleFileNameA(void* module, char* buffer, unsigned long size) {
  if (module != nullptr || buffer == nullptr || size == 0) return 0;
  const ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
  if (length < 0) return 0;
  // A path cut at the buffer's end would name a wrong directory: report
  // failure and leave the buffer empty instead.
  if (static_cast<unsigned long>(length) == size - 1) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[length] = '\0';
  return static_cast<unsigned long>(length);
}
