// Shared pieces of the agent host tests: a temporary agent folder with its
// configuration, free ports and reading files back.
#pragma once

#include <string>

#include "../support/local_resources.h"

namespace agent_test {

using test_support::freeUdpPort;
using test_support::HeldUdpPort;
using test_support::isUdpPortBound;
using test_support::readFile;
using test_support::readTextFile;
using test_support::writeFile;

// A fresh folder standing in for the executable's directory, removed at the end.
class AgentDir : public test_support::TempDir {
 public:
  AgentDir() : TempDir("hostprobe-unit") {}

  // As getModuleDir gives it: with its trailing separator.
  std::string moduleDir() const { return path() + "/"; }
  std::string file(const std::string& name) const { return path() + "/" + name; }
};

// A complete configuration; the credentials are test values.
inline std::string configXml(int nPort, int nUserFilter, const std::string& strCommunity = "unit-community",
                             const std::string& strAuth = "unit-auth-pass",
                             const std::string& strPriv = "unit-priv-pass") {
  return "<root><general port=\"" + std::to_string(nPort) +
         "\"/><log file=\"/hostprobe.log\" error_filter=\"15\" warning_filter=\"4\" "
         "event_filter=\"0\" info_filter=\"0\" debug_filter=\"0\" user_filter=\"" +
         std::to_string(nUserFilter) + "\"/><snmp_v1_v2 community_name=\"" + strCommunity +
         "\"/><snmp_v3 admin_auth_passwd=\"" + strAuth + "\" admin_priv_passwd=\"" + strPriv +
         "\"/><proc_white_list/></root>";
}

inline int countOf(const std::string& haystack, const std::string& text) {
  int count = 0;
  for (std::size_t at = haystack.find(text); at != std::string::npos;
       at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

}  // namespace agent_test
