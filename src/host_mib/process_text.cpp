#include "host_mib/process_text.h"

#include <cstring>

#include "sysinfo/fixed_text.h"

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

std::size_t publishedArgsLength(const std::string& strText) {
  return hp::sysinfo::utf8CutLength(strText, PROC_ARGS_PUBLISHED_MAX);
}

std::uint32_t crc32Of(boost::crc_32_type& crc, const char* pData, std::size_t nLength) {
  crc.reset(0xFFFFFFFFu);
  crc.process_bytes(pData, nLength);
  return crc.checksum();
}

}  // namespace zph_net
