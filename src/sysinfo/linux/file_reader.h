// Whole-file reads of /proc, /sys and /etc files.
#ifndef HOSTPROBE_SYSINFO_LINUX_FILE_READER_H
#define HOSTPROBE_SYSINFO_LINUX_FILE_READER_H

#include <cstddef>
#include <string>

namespace hp::sysinfo::linux_host {

// Reads the file to its end into `content` (its old content is replaced, its
// capacity reused). Returns 0 or the errno of the failed call.
int readWholeFile(const char* path, std::string& content);

// Reads a regular file of at most `maxBytes` into `content` without ever
// waiting: the open does not block (a FIFO without a writer would hold it),
// and what is not a regular file is refused before anything is read.
// Returns 0, the errno of the failed call, EINVAL for a file that is not a
// regular file or EFBIG for one larger than `maxBytes` (`content` is then empty).
int readRegularFile(const char* path, std::size_t maxBytes, std::string& content);

// Reads a per-process file of procfs (stat, cmdline), `path` relative to the
// directory `dirFd`, into `content` as readWholeFile does. Such a file comes
// whole in one read when the buffer has room for it, so a read that returns
// less than asked for ends it: no further read only to see the end.
int readProcessFileAt(int dirFd, const char* path, std::string& content);

}  // namespace hp::sysinfo::linux_host

#endif
