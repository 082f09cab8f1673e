#include "sysinfo/linux/file_reader.h"

#include <fcntl.h>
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

}  // namespace

int readWholeFile(const char* path, std::string& content) {
    content.clear();
    FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return errno;
    }
    char chunk[kChunkBytes];
    for (;;) {
        const ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got == 0) {
            return 0;
        }
        if (got < 0 && errno != EINTR) {
            const int failure = errno;
            content.clear();
            return failure;
        }
        if (got > 0) {
            content.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

}  // namespace hp::sysinfo::linux_host
