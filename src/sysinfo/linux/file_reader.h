// Whole-file reads of /proc and /sys files.
#ifndef HOSTPROBE_SYSINFO_LINUX_FILE_READER_H
#define HOSTPROBE_SYSINFO_LINUX_FILE_READER_H

#include <string>

namespace hp::sysinfo::linux_host {

// Reads the file to its end into `content` (its old content is replaced, its
// capacity reused). Returns 0 or the errno of the failed call.
int readWholeFile(const char* path, std::string& content);

// Reads a per-process file of procfs (stat, cmdline), `path` relative to the
// directory `dirFd`, into `content` as readWholeFile does. Such a file comes
// whole in one read when the buffer has room for it, so a read that returns
// less than asked for ends it: no further read only to see the end.
int readProcessFileAt(int dirFd, const char* path, std::string& content);

}  // namespace hp::sysinfo::linux_host

#endif
