// Reads a file that must be a regular file of bounded size, so that a FIFO,
// a device, a folder or a huge file can neither block nor exhaust the reader.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class RegularFileRead {
  kMissing,
  kNotOpened,  // there, but not readable
  kNotRegularFile,
  kTooLarge,  // more than the caller's bound
  kReadError,
  kRead,  // text holds the whole file
};

// Never blocks: opened without waiting for a writer, checked for being a
// regular file before anything is read. Other processes keep every access to
// the file while it is read.
RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text);

}  // namespace platform
