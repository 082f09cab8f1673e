#include "platform/saved_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/unix/file_descriptor.h"

namespace platform {

namespace {

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself reaches the disk only with its folder.
void flushFolder(const std::string& path) {
  const FileDescriptor folder(open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());
}

SavedFileWrite writeFlushed(FileDescriptor& file, const std::string& text) {
  if (!writeAll(file.get(), text)) return SavedFileWrite::kNotWritten;
  if (fsync(file.get()) != 0) return SavedFileWrite::kNotFlushed;
  if (!file.release()) return SavedFileWrite::kNotWritten;
  return SavedFileWrite::kWritten;
}

}  // namespace

SavedFileWrite replaceSavedFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp-XXXXXX";
  // mkostemp creates with O_CREAT | O_EXCL: an existing entry, a link
  // included, is never opened.
  FileDescriptor file(mkostemp(&temporary[0], O_CLOEXEC));
  if (file.get() < 0) return SavedFileWrite::kNotCreated;
  SavedFileWrite result = writeFlushed(file, text);
  if (result == SavedFileWrite::kWritten && std::rename(temporary.c_str(), path.c_str()) != 0) {
    result = SavedFileWrite::kNotReplaced;
  }
  if (result != SavedFileWrite::kWritten) {
    unlink(temporary.c_str());
    return result;
  }
  flushFolder(path);
  return result;
}

bool moveSavedFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace platform
