#include "platform/console_signals.h"

#include <io.h>

#include <cerrno>

namespace platform {
namespace {

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const int written = _write(fd, data, static_cast<unsigned int>(length));
    if (written <= 0) return;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace

// The C runtime's signal() resets the action to the default before it calls
// the handler, which is the caught-once behaviour the console run relies on.
bool installConsoleStopHandler(SignalHandler handler) {
  bool all_installed = true;
  for (int signo : kConsoleStopSignals) {
    all_installed = std::signal(signo, handler) != SIG_ERR && all_installed;
  }
  return all_installed;
}

void writeSignalNotice(int nSigno) {
  const int saved_errno = errno;
  char notice[kSignalNoticeCapacity];
  const std::size_t length = formatSignalNotice(nSigno, notice);
  writeAll(1, notice, length);
  errno = saved_errno;
}

}  // namespace platform
