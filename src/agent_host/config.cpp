#include "agent_host/config.h"

#include "agent_host/config_line_ends.h"
#include "agent_host/xml_nesting.h"
#include "host_mib/process_text.h"
#include "platform/regular_file.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

namespace {

using boost::property_tree::ptree;
using platform::RegularFileRead;

// A configuration file holds a few hundred bytes and nests three deep; the
// bounds are generous and keep a hostile file from exhausting memory or the
// XML reader's stack.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;
constexpr std::size_t kMaxElementDepth = 64;

// Why a file that opened is not read, in the failure line's words; "" when
// it may be read.
std::string refusalOf(const std::string& strPath, RegularFileRead result, const std::string& strText) {
  switch (result) {
    case RegularFileRead::kNotRegularFile:
      return strPath + ": not a regular file";
    case RegularFileRead::kTooLarge:
      return strPath + ": larger than " + std::to_string(kMaxConfigBytes) + " bytes";
    case RegularFileRead::kReadError:
      return strPath + ": read error";
    default:
      break;
  }
  if (!xmlNestingWithin(strText, kMaxElementDepth)) {
    return strPath + ": elements nested deeper than " + std::to_string(kMaxElementDepth);
  }
  return "";
}

// The USM needs pass phrases of at least 8 octets (RFC 3414).
constexpr std::size_t kMinPassphraseLength = 8;

void readGeneral(const ptree& tree, int& nPort) {
  const ptree& general = tree.get_child("root.general");
  nPort = general.get<int>("<xmlattr>.port");
}

void readLog(const ptree& tree, std::string& strLogFile, int& nErrorFilter, int& nWarningFilter,
             int& nEventFilter, int& nInfoFilter, int& nDebugFilter, int& nUserFilter) {
  const ptree& log = tree.get_child("root.log");
  strLogFile = log.get<std::string>("<xmlattr>.file");
  nErrorFilter = log.get<int>("<xmlattr>.error_filter");
  nWarningFilter = log.get<int>("<xmlattr>.warning_filter");
  nEventFilter = log.get<int>("<xmlattr>.event_filter");
  nInfoFilter = log.get<int>("<xmlattr>.info_filter");
  nDebugFilter = log.get<int>("<xmlattr>.debug_filter");
  nUserFilter = log.get<int>("<xmlattr>.user_filter");
}

void readCommunity(const ptree& tree, std::string& strCommunity) {
  const ptree& v1v2 = tree.get_child("root.snmp_v1_v2");
  strCommunity = v1v2.get<std::string>("<xmlattr>.community_name");
}

// Short pass phrases are only warned about: the USM itself refuses them later.
void readAdminPassphrases(const ptree& tree, std::string& strAdminAuth,
                          std::string& strAdminPriv) {
  const ptree& v3 = tree.get_child("root.snmp_v3");
  strAdminAuth = v3.get<std::string>("<xmlattr>.admin_auth_passwd");
  if (strAdminAuth.size() < kMinPassphraseLength) {
    printf("admin_auth_passwd is below the length requirements of the USM (min=8).\n");
  }
  strAdminPriv = v3.get<std::string>("<xmlattr>.admin_priv_passwd");
  if (strAdminPriv.size() < kMinPassphraseLength) {
    printf("admin_priv_passwd is below the length requirements of the USM (min=8).\n");
  }
}

void readWhiteList(const ptree& tree, std::set<std::string>& procWhiteList) {
  const ptree& list = tree.get_child("root.proc_white_list");
  procWhiteList.clear();
  for (const ptree::value_type& child : list) {
    if (child.first != "row") continue;
    const std::string strName = child.second.get<std::string>("<xmlattr>.name");
    if (!strName.empty()) procWhiteList.insert(zph_net::procNameKey(strName));
  }
}

}  // namespace

bool loadXmlConfig(std::string strPath, int& nPort, std::string& strLogFile, int& nErrorFilter,
                   int& nWarningFilter, int& nEventFilter, int& nInfoFilter, int& nDebugFilter,
                   int& nUserFilter, std::string& strCommunity, std::string& strAdminAuth,
                   std::string& strAdminPriv, std::set<std::string>& procWhiteList) {
  std::string strText;
  const RegularFileRead result = platform::readRegularFile(strPath, kMaxConfigBytes, strText);
  if (result == RegularFileRead::kMissing || result == RegularFileRead::kNotOpened) return false;
  const std::string strRefusal = refusalOf(strPath, result, strText);
  if (!strRefusal.empty()) {
    printf("loadXmlConfig(): %s\n", strRefusal.c_str());
    return false;
  }
  toTextModeLineEnds(strText);
  try {
    std::istringstream file(strText);
    ptree tree;
    boost::property_tree::xml_parser::read_xml(file, tree,
                                               boost::property_tree::xml_parser::no_comments);
    readGeneral(tree, nPort);
    readLog(tree, strLogFile, nErrorFilter, nWarningFilter, nEventFilter, nInfoFilter,
            nDebugFilter, nUserFilter);
    readCommunity(tree, strCommunity);
    readAdminPassphrases(tree, strAdminAuth, strAdminPriv);
    readWhiteList(tree, procWhiteList);
  } catch (const std::exception& e) {
    printf("loadXmlConfig(): %s\n", e.what());
    return false;
  }
  return true;
}
