#include "platform/saved_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { release(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the close reports an error (a lost write).
  bool release() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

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

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself reaches the disk only with its folder.
void flushFolder(const std::string& path) {
  const FileDescriptor folder(open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());
}

SavedFileWrite writeFlushed(FileDescriptor& file, const std::string& text) {
  if (!writeAll(file.get(), text)) return SavedFileWrite::kNotWritten;
  if (fsync(file.get()) != 0) return SavedFileWrite::kNotFlushed;
  if (!file.release()) return SavedFileWrite::kNotWritten;
  return SavedFileWrite::kWritten;
}

}  // namespace

SavedFileRead readSavedFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? SavedFileRead::kMissing : SavedFileRead::kNotOpened;
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return SavedFileRead::kNotRegularFile;
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return SavedFileRead::kTooLarge;
  // The file may grow while it is read.
  if (!readUpTo(file.get(), maxBytes + 1, text)) return SavedFileRead::kReadError;
  return text.size() > maxBytes ? SavedFileRead::kTooLarge : SavedFileRead::kRead;
}

SavedFileWrite replaceSavedFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp-XXXXXX";
  // mkostemp creates with O_CREAT | O_EXCL: an existing entry, a link
  // included, is never opened.
  FileDescriptor file(mkostemp(&temporary[0], O_CLOEXEC));
  if (file.get() < 0) return SavedFileWrite::kNotCreated;
  SavedFileWrite result = writeFlushed(file, text);
  if (result == SavedFileWrite::kWritten && std::rename(temporary.c_str(), path.c_str()) != 0) {
    result = SavedFileWrite::kNotReplaced;
  }
  if (result != SavedFileWrite::kWritten) {
    unlink(temporary.c_str());
    return result;
  }
  flushFolder(path);
  return result;
}

bool moveSavedFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace platform
