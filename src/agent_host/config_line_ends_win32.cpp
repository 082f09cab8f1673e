#include "agent_host/config_file.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE hFile) : m_hFile(hFile) {}
  ~FileHandle() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return m_hFile; }

 private:
  HANDLE m_hFile;
};

// Reads up to nLimit bytes; false on a read error.
bool readUpTo(HANDLE hFile, std::size_t nLimit, std::string& strText) {
  strText.clear();
  char buffer[16384];
  while (strText.size() < nLimit) {
    DWORD nRead = 0;
    if (!ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr)) return false;
    if (nRead == 0) break;
    strText.append(buffer, nRead);
  }
  return true;
}

// The file was once read in text mode: CR LF line ends become LF.
void toLineFeeds(std::string& strText) {
  std::string::size_type nOut = 0;
  for (std::string::size_type nIn = 0; nIn < strText.size(); ++nIn) {
    if (strText[nIn] == '\r' && nIn + 1 < strText.size() && strText[nIn + 1] == '\n') continue;
    strText[nOut++] = strText[nIn];
  }
  strText.resize(nOut);
}

}  // namespace

ConfigFileRead readConfigFile(const std::string& strPath, std::size_t nMaxBytes, std::string& strText) {
  // The wide call takes any folder name. Other processes keep every access to
  // the file while it is read.
  const std::wstring widePath = platform::utf16Of(strPath);
  if (widePath.empty()) return ConfigFileRead::kNotOpened;
  const FileHandle file(CreateFileW(widePath.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return ConfigFileRead::kNotOpened;
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return ConfigFileRead::kNotRegularFile;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > nMaxBytes) {
    return ConfigFileRead::kTooLarge;
  }
  if (!readUpTo(file.get(), nMaxBytes + 1, strText)) return ConfigFileRead::kReadError;
  if (strText.size() > nMaxBytes) return ConfigFileRead::kTooLarge;
  toLineFeeds(strText);
  return ConfigFileRead::kRead;
}
