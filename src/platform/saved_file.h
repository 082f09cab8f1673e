// Files the agent keeps between runs, read and replaced so that no entry in
// their folder can block, redirect or tear them: a FIFO, a device or a
// directory is never read, a link is never written through, and a file is
// replaced whole by renaming a fresh, flushed copy over it.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class SavedFileRead {
  kMissing,
  kNotOpened,
  kNotRegularFile,
  kTooLarge,  // more than the caller's bound
  kReadError,
  kRead,  // text holds the whole file
};

// Never blocks: opened without waiting for a writer, checked for being a
// regular file before anything is read.
SavedFileRead readSavedFile(const std::string& path, std::size_t maxBytes, std::string& text);

enum class SavedFileWrite {
  kWritten,
  kNotCreated,  // no temporary file could be made beside path
  kNotWritten,
  kNotFlushed,
  kNotReplaced,  // the rename over path failed
};

// Writes text to a temporary file of a unique name in path's folder, created
// exclusively (never through an existing entry), flushes it to disk and
// renames it over path; the temporary file is removed when any step fails.
// Of two writers at once, the last rename wins whole.
SavedFileWrite replaceSavedFile(const std::string& path, const std::string& text);

// Renames from to to, replacing whatever entry to names (a link itself, not
// its target). False when it fails.
bool moveSavedFile(const std::string& from, const std::string& to);

}  // namespace platform
