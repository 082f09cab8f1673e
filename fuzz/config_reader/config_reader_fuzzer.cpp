// libFuzzer target: any file content must load or be refused without a
// fault, a loaded white list holds only 15-byte keys, and the nesting walk
// counts the levels of every document the XML reader accepts.
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "agent_host/config.h"
#include "agent_host/xml_nesting.h"

namespace {

std::string g_strPath;

void writeFile(const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(g_strPath.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void removeFile() { std::remove(g_strPath.c_str()); }

using boost::property_tree::ptree;

// Element levels of a tree read without comments: attributes hang one level
// below their element, under "<xmlattr>".
std::size_t elementDepth(const ptree& tree) {
  std::size_t nDeepest = 0;
  for (const ptree::value_type& child : tree) {
    if (child.first == "<xmlattr>") continue;
    nDeepest = std::max(nDeepest, 1 + elementDepth(child.second));
  }
  return nDeepest;
}

// The walk counts open elements only; the tree cannot tell "<a/>" from
// "<a></a>", so its depth is the walk's or one more.
void checkNestingAgreesWithTheReader(const std::string& strText) {
  const std::size_t nMaxDepth = 64;
  if (!xmlNestingWithin(strText, nMaxDepth)) return;
  ptree tree;
  try {
    std::istringstream in(strText);
    boost::property_tree::xml_parser::read_xml(in, tree, boost::property_tree::xml_parser::no_comments);
  } catch (const boost::property_tree::ptree_error&) {
    return;
  }
  const std::size_t nDepth = elementDepth(tree);
  if (!xmlNestingWithin(strText, nDepth)) std::abort();
  if (nDepth >= 2 && xmlNestingWithin(strText, nDepth - 2)) std::abort();
}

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
  checkNestingAgreesWithTheReader(std::string(reinterpret_cast<const char*>(data), size));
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
