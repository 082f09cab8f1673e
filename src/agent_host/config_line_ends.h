// Reads the configuration file into memory, refusing what is not a plain
// file of sane size, so that a FIFO, a device or a huge file can neither
// block nor exhaust start-up.
#pragma once

#include <cstddef>
#include <string>

enum class ConfigFileRead {
  kNotOpened,  // missing or not readable
  kNotRegularFile,
  kTooLarge,   // more than the caller's bound
  kReadError,
  kRead,       // strText holds the whole file
};

// Never blocks: the file is opened without waiting for a writer and checked
// for being a regular file before anything is read from it.
ConfigFileRead readConfigFile(const std::string& strPath, std::size_t nMaxBytes, std::string& strText);
