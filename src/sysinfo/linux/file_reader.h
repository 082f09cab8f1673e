// Whole-file reads of /proc, /sys and /etc files.
#ifndef HOSTPROBE_SYSINFO_LINUX_FILE_READER_H
#define HOSTPROBE_SYSINFO_LINUX_FILE_READER_H

#include <string>

namespace hp::sysinfo::linux_host {

// Reads the file to its end into `content` (its old content is replaced, its
// capacity reused). Returns 0 or the errno of the failed call.
int readWholeFile(const char* path, std::string& content);

}  // namespace hp::sysinfo::linux_host

#endif
