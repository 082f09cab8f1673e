#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unix/file_descriptor.h"

namespace platform {

namespace {

bool readUpTo(int fd, std::size_t limit, std::string& text) {
  text.clear();
  char buffer[16384];
  while (text.size() < limit) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? RegularFileRead::kMissing : RegularFileRead::kNotOpened;
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return RegularFileRead::kNotRegularFile;
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return RegularFileRead::kTooLarge;
  // The file may grow while it is read.
  if (!readUpTo(file.get(), maxBytes + 1, text)) return RegularFileRead::kReadError;
  return text.size() > maxBytes ? RegularFileRead::kTooLarge : RegularFileRead::kRead;
}

}  // namespace platform
