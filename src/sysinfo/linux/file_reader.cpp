#include "sysinfo/linux/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/unix/file_descriptor.h"

namespace hp::sysinfo::linux_host {
namespace {

using platform::FileDescriptor;

constexpr std::size_t kChunkBytes = 4096;

// Reads the open file into `content`; a read of 0 bytes ends it, and so does
// a short read when `shortReadEnds`.
int readOpenFile(const FileDescriptor& file, bool shortReadEnds, std::string& content) {
    if (file.get() < 0) {
        return errno;
    }
    char chunk[kChunkBytes];
    for (;;) {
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
}

}  // namespace

int readWholeFile(const char* path, std::string& content) {
    content.clear();
    return readOpenFile(FileDescriptor(open(path, O_RDONLY | O_CLOEXEC)), false, content);
}

int readProcessFileAt(int dirFd, const char* path, std::string& content) {
    content.clear();
    return readOpenFile(FileDescriptor(openat(dirFd, path, O_RDONLY | O_CLOEXEC)), true, content);
}

}  // namespace hp::sysinfo::linux_host
