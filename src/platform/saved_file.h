// Files the agent keeps between runs, replaced so that no entry in their
// folder can redirect or tear them: a link is never written through, and a
// file is replaced whole by renaming a fresh, flushed copy over it.
#pragma once

#include <string>

namespace platform {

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
