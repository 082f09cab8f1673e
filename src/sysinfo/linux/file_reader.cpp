#include "sysinfo/linux/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hp::sysinfo::linux_host {
namespace {

constexpr std::size_t kChunkBytes = 4096;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the open file into `content`; a read of 0 bytes ends it, and so does
// a short read when `shortReadEnds` or holding more than `limit` bytes.
int readOpenFile(const FileDescriptor& file, bool shortReadEnds, std::size_t limit, std::string& content) {
    if (file.get() < 0) {
        return errno;
    }
    char chunk[kChunkBytes];
    while (content.size() <= limit) {
        const ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno != EINTR) {
            const int failure = errno;
            content.clear();
            return failure;
        }
        if (got > 0) {
            content.append(chunk, static_cast<std::size_t>(got));
        }
        if (got == 0 || (got > 0 && shortReadEnds && static_cast<std::size_t>(got) < sizeof chunk)) {
            return 0;
        }
    }
    return 0;
}

constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

}  // namespace

int readWholeFile(const char* path, std::string& content) {
    content.clear();
    return readOpenFile(FileDescriptor(open(path, O_RDONLY | O_CLOEXEC)), false, kUnlimited, content);
}

int readRegularFile(const char* path, std::size_t maxBytes, std::string& content) {
    content.clear();
    const FileDescriptor file(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return errno;
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        return errno;
    }
    if (!S_ISREG(info.st_mode)) {
        return EINVAL;
    }
    if (const int failure = readOpenFile(file, false, maxBytes, content)) {
        return failure;
    }
    if (content.size() > maxBytes) {
        content.clear();
        return EFBIG;
    }
    return 0;
}

int readProcessFileAt(int dirFd, const char* path, std::string& content) {
    content.clear();
    return readOpenFile(FileDescriptor(openat(dirFd, path, O_RDONLY | O_CLOEXEC)), true, kUnlimited, content);
}

}  // namespace hp::sysinfo::linux_host
