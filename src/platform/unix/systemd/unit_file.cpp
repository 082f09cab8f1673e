#include "platform/unix/systemd/unit_file.h"

#include <cctype>
#include <sstream>

namespace platform {
namespace systemd {
namespace {

constexpr char DESCRIPTION_KEY[] = "Description=";
constexpr char UNIT_SECTION[] = "[Unit]";

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// systemd refuses these in an executable's path even inside quotes, and a
// control character cannot be written into a unit line at all.
bool isExpressiblePath(const std::string& strPath) {
  if (strPath.empty() || strPath.front() != '/') return false;
  for (char c : strPath) {
    if (c == '"' || c == '\'' || c == '\\' || isControl(c)) return false;
  }
  return true;
}

bool isPlainArgument(const std::string& strArgument) {
  if (strArgument.empty()) return false;
  for (char c : strArgument) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != '=') {
      return false;
    }
  }
  return true;
}

// '%' starts a specifier in unit values; doubling it keeps it literal. '$' in
// the executable's path is taken literally by systemd and stays as it is.
std::string escapeSpecifiers(const std::string& strText) {
  std::string escaped;
  for (char c : strText) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

// The quoted program path at the start of a command line, when a unit can name it.
std::optional<std::string> programPathOf(const std::string& strCommandLine) {
  if (strCommandLine.size() < 2 || strCommandLine.front() != '"') return std::nullopt;
  const std::size_t nClose = strCommandLine.find('"', 1);
  if (nClose == std::string::npos) return std::nullopt;
  const std::string strPath = strCommandLine.substr(1, nClose - 1);
  if (!isExpressiblePath(strPath)) return std::nullopt;
  return strPath;
}

}  // namespace

std::optional<std::string> execStartOf(const std::string& strCommandLine) {
  const std::optional<std::string> strPath = programPathOf(strCommandLine);
  if (!strPath) return std::nullopt;
  const std::size_t nClose = strPath->size() + 1;
  std::string strExecStart = "\"" + escapeSpecifiers(*strPath) + "\"";
  std::istringstream arguments(strCommandLine.substr(nClose + 1));
  if (nClose + 1 < strCommandLine.size() && strCommandLine[nClose + 1] != ' ') return std::nullopt;
  for (std::string strArgument; arguments >> strArgument;) {
    if (!isPlainArgument(strArgument)) return std::nullopt;
    strExecStart += " " + strArgument;
  }
  return strExecStart;
}

std::optional<std::string> workingDirectoryOf(const std::string& strCommandLine) {
  const std::optional<std::string> strPath = programPathOf(strCommandLine);
  if (!strPath) return std::nullopt;
  std::string strDir = strPath->substr(0, strPath->rfind('/'));
  while (!strDir.empty() && strDir.back() == '/') strDir.pop_back();
  return strDir.empty() ? "/" : escapeSpecifiers(strDir);
}

std::string unitText(const std::string& strExecStart, const std::string& strWorkingDirectory) {
  return std::string(UNIT_SECTION) +
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "NotifyAccess=main\n"
         "ExecStart=" +
         strExecStart +
         "\n"
         "WorkingDirectory=" +
         strWorkingDirectory +
         "\n"
         "Restart=no\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::optional<std::string> withDescription(const std::string& strUnit,
                                           const std::string& strDescription) {
  for (char c : strDescription) {
    if (isControl(c) || c == '\\') return std::nullopt;
  }
  std::istringstream lines(strUnit);
  std::string strResult;
  for (std::string strLine; std::getline(lines, strLine);) {
    if (strLine.compare(0, sizeof DESCRIPTION_KEY - 1, DESCRIPTION_KEY) == 0) continue;
    strResult += strLine + "\n";
    if (strLine == UNIT_SECTION) {
      strResult += DESCRIPTION_KEY + escapeSpecifiers(strDescription) + "\n";
    }
  }
  return strResult;
}

DWORD serviceStateOf(const std::string& strActiveState) {
  if (strActiveState == "inactive" || strActiveState == "failed") return SERVICE_STOPPED;
  if (strActiveState == "activating") return SERVICE_START_PENDING;
  if (strActiveState == "deactivating") return SERVICE_STOP_PENDING;
  if (strActiveState == "active" || strActiveState == "reloading") return SERVICE_RUNNING;
  return 0;
}

std::string notifyTextOf(const SERVICE_STATUS& status) {
  std::string strText;
  switch (status.dwCurrentState) {
    case SERVICE_START_PENDING: strText = "STATUS=start pending"; break;
    case SERVICE_RUNNING: strText = "READY=1\nSTATUS=running"; break;
    case SERVICE_STOP_PENDING: strText = "STOPPING=1\nSTATUS=stop pending"; break;
    case SERVICE_STOPPED: strText = "STATUS=stopped"; break;
    default: return strText;
  }
  if (status.dwWaitHint != 0) {
    strText += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(std::uint64_t{status.dwWaitHint} * 1000);
  }
  return strText;
}

}  // namespace systemd
}  // namespace platform
