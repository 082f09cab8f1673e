// libFuzzer target: any file content must load or be refused without a
// fault, and a loaded white list holds only 15-byte keys.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "agent_host/config.h"

namespace {

std::string g_strPath;

void writeFile(const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(g_strPath.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void removeFile() { std::remove(g_strPath.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/hp_config_fuzz_XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) std::abort();
  close(fd);
  g_strPath = pattern;
  std::atexit(removeFile);
  // The reader's failure lines would drown the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeFile(data, size);
  int nPort = 0, nError = 0, nWarning = 0, nEvent = 0, nInfo = 0, nDebug = 0, nUser = 0;
  std::string strLogFile, strCommunity, strAuth, strPriv;
  std::set<std::string> whiteList;
  if (loadXmlConfig(g_strPath, nPort, strLogFile, nError, nWarning, nEvent, nInfo, nDebug, nUser, strCommunity,
                    strAuth, strPriv, whiteList)) {
    for (const std::string& strKey : whiteList) {
      if (strKey.size() != 15) std::abort();
    }
  }
  return 0;
}
