/*
 * Reads a whole regular file into a string, capped at maxBytes, and reports why it could not.
 * readRegularFile converts the path and opens it with sharing that lets others write, rename or
 * delete meanwhile. It rejects handles that are not disk files and checks the size the system
 * reports, then reads through readUpTo and checks the real length again.
 */
#include "platform/regular_file.h"

#include <windows.h>

#include "platform/windows/file_handle.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// Reads 16 KiB at a time until end of file or until text reaches limit. The last chunk can take
// text past limit by up to 16383 octets. It returns false only when ReadFile fails.
bool readUpTo(HANDLE file, std::size_t limit, std::string& text) {
  text.clear();
  char buffer[16384];
  while (text.size() < limit) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) break;
    text.append(buffer, got);
  }
  return true;
}

// Only these two errors mean the path leads nowhere; access or sharing failures are reported as
// kNotOpened instead.
bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  // A path that is not UTF-8 names no file.
  const std::wstring widePath = utf16Of(path);
  if (widePath.empty()) return RegularFileRead::kMissing;
  const FileHandle file(CreateFileW(widePath.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return isMissing(GetLastError()) ? RegularFileRead::kMissing : RegularFileRead::kNotOpened;
  // Pipes, consoles and character devices are refused before any octet is read.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return RegularFileRead::kNotRegularFile;
  LARGE_INTEGER size{};
  // When the size query fails, this check is skipped and the read limit alone decides.
  if (GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return RegularFileRead::kTooLarge;
  }
  // The file may grow while it is read.
  if (!readUpTo(file.get(), maxBytes + 1, text)) return RegularFileRead::kReadError;
  return text.size() > maxBytes ? RegularFileRead::kTooLarge : RegularFileRead::kRead;
}

}  // namespace platform
