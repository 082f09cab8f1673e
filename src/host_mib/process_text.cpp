#include "host_mib/process_text.h"

#include <cstring>

namespace zph_net {

void makeProcNameKey(const char* pszName, std::string& strKey) {
  strKey.assign(pszName, strnlen(pszName, PROC_NAME_LEN));
  strKey.resize(PROC_NAME_LEN, '\0');
}

std::string procNameKey(const std::string& strName) {
  std::string strKey = strName.substr(0, PROC_NAME_LEN);
  strKey.resize(PROC_NAME_LEN, '\0');
  return strKey;
}

void joinProcArgs(const sigar_proc_args_t& args, std::string& strText) {
  strText.clear();
  for (unsigned long i = 1; i < args.number; ++i) {
    if (i > 1) strText += ' ';
    strText += args.data[i];
  }
}

namespace {

// A UTF-8 sequence is at most four bytes long, so at most three continuation
// bytes are stepped over; text that is not UTF-8 is then cut where it stands.
constexpr std::size_t kMaxContinuationBytes = 3;

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

}  // namespace

std::size_t publishedArgsLength(const std::string& strText) {
  if (strText.size() <= PROC_ARGS_PUBLISHED_MAX) return strText.size();
  std::size_t nLength = PROC_ARGS_PUBLISHED_MAX;
  for (std::size_t nBack = 0; nBack < kMaxContinuationBytes && isUtf8Continuation(strText[nLength]); ++nBack) {
    --nLength;
  }
  return isUtf8Continuation(strText[nLength]) ? PROC_ARGS_PUBLISHED_MAX : nLength;
}

std::uint32_t crc32Of(boost::crc_32_type& crc, const char* pData, std::size_t nLength) {
  crc.reset(0xFFFFFFFFu);
  crc.process_bytes(pData, nLength);
  return crc.checksum();
}

}  // namespace zph_net
