#include "agent_host/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int nFd) : m_nFd(nFd) {}
  ~FileDescriptor() {
    if (m_nFd >= 0) close(m_nFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_nFd; }

 private:
  int m_nFd;
};

// Reads up to nLimit bytes; false on a read error.
bool readUpTo(int nFd, std::size_t nLimit, std::string& strText) {
  strText.clear();
  char buffer[16384];
  while (strText.size() < nLimit) {
    const ssize_t nRead = read(nFd, buffer, sizeof buffer);
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead < 0) return false;
    if (nRead == 0) break;
    strText.append(buffer, static_cast<std::size_t>(nRead));
  }
  return true;
}

}  // namespace

ConfigFileRead readConfigFile(const std::string& strPath, std::size_t nMaxBytes, std::string& strText) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const FileDescriptor file(open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return ConfigFileRead::kNotOpened;
  struct stat info {};
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ConfigFileRead::kNotRegularFile;
  // The size is checked again after reading: the file may grow meanwhile.
  if (static_cast<unsigned long long>(info.st_size) > nMaxBytes) return ConfigFileRead::kTooLarge;
  if (!readUpTo(file.get(), nMaxBytes + 1, strText)) return ConfigFileRead::kReadError;
  if (strText.size() > nMaxBytes) return ConfigFileRead::kTooLarge;
  return ConfigFileRead::kRead;
}
