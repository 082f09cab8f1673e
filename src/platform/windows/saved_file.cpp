#include "platform/saved_file.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/file_handle.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// Tries enough names that a crowd of savers in one folder still finds a free one.
constexpr int kTemporaryNameTries = 64;

bool writeAll(HANDLE file, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t chunk = text.size() - done;
    const DWORD asked = chunk > 1u << 20 ? 1u << 20 : static_cast<DWORD>(chunk);
    DWORD put = 0;
    if (!WriteFile(file, text.data() + done, asked, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// Process id and a process-wide counter: unique among this host's savers.
std::wstring temporaryName(const std::wstring& path) {
  static std::atomic<unsigned long> counter{0};
  wchar_t suffix[48];
  swprintf(suffix, sizeof suffix / sizeof suffix[0], L".tmp-%lx-%lx", GetCurrentProcessId(),
           counter.fetch_add(1) + 1);
  return path + suffix;
}

// CREATE_NEW fails on any existing entry, a link included.
HANDLE createTemporary(const std::wstring& path, std::wstring& temporary) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    temporary = temporaryName(path);
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

SavedFileWrite writeFlushed(FileHandle& file, const std::string& text) {
  if (!writeAll(file.get(), text)) return SavedFileWrite::kNotWritten;
  if (!FlushFileBuffers(file.get())) return SavedFileWrite::kNotFlushed;
  if (!file.release()) return SavedFileWrite::kNotWritten;
  return SavedFileWrite::kWritten;
}

}  // namespace

SavedFileWrite replaceSavedFile(const std::string& path, const std::string& text) {
  // A path that is not UTF-8 names no file; its temporary name would land in
  // the working directory.
  const std::wstring target = utf16Of(path);
  if (target.empty()) return SavedFileWrite::kNotCreated;
  std::wstring temporary;
  FileHandle file(createTemporary(target, temporary));
  if (!file.valid()) return SavedFileWrite::kNotCreated;
  SavedFileWrite result = writeFlushed(file, text);
  if (result == SavedFileWrite::kWritten &&
      !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = SavedFileWrite::kNotReplaced;
  }
  if (result != SavedFileWrite::kWritten) DeleteFileW(temporary.c_str());
  return result;
}

bool moveSavedFile(const std::string& from, const std::string& to) {
  return MoveFileExW(utf16Of(from).c_str(), utf16Of(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform
