#include "platform/console_signals.h"

#include <cerrno>
#include <unistd.h>

namespace platform {
namespace {

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

bool installConsoleStopHandler(SignalHandler handler) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: caught once, as the Windows runtime does it.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  bool all_installed = true;
  for (int signo : kConsoleStopSignals) {
    all_installed = sigaction(signo, &action, nullptr) == 0 && all_installed;
  }
  return all_installed;
}

void writeSignalNotice(int nSigno) {
  const int saved_errno = errno;
  char notice[kSignalNoticeCapacity];
  const std::size_t length = formatSignalNotice(nSigno, notice);
  writeAll(STDOUT_FILENO, notice, length);
  errno = saved_errno;
}

}  // namespace platform
