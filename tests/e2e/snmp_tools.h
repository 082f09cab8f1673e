// Net-SNMP's command-line tools against an agent on 127.0.0.1, without MIB
// files and without the user's own Net-SNMP configuration.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace e2e {

class SnmpTools {
 public:
  explicit SnmpTools(int port) : port_(port) {}
  // Each tool runs behind launcher, e.g. {"ip", "netns", "exec", name} to
  // reach an agent in another network namespace at its own 127.0.0.1.
  SnmpTools(int port, std::vector<std::string> launcher) : port_(port), launcher_(std::move(launcher)) {}

  // tool: "snmpget", "snmpgetnext", "snmpwalk", "snmpbulkwalk" or "snmpset".
  // options come before the agent address, operands after it. Numeric OIDs,
  // one try of timeoutSeconds.
  RunResult run(const std::string& tool, const std::vector<std::string>& options,
                const std::vector<std::string>& operands, int timeoutSeconds = 2) const;

 private:
  int port_;
  std::vector<std::string> launcher_;
  TempDir home_;
};

// pysnmp_client.py (a second manager, on pysnmp) against the agent: port,
// credentials such as "usm:admin:AUTH:PRIV", "get", "walk" or "set", operands.
RunResult pysnmp(int port, const std::string& credentials, const std::string& operation,
                 const std::vector<std::string>& operands);

// Command-line options for the credentials.
std::vector<std::string> community(const std::string& version, const std::string& name);
std::vector<std::string> usmNoAuth(const std::string& user);
std::vector<std::string> usmAuthNoPriv(const std::string& user, const std::string& auth);
std::vector<std::string> usmAuthPriv(const std::string& user, const std::string& auth,
                                     const std::string& priv);

// Lower-case hex of bytes, as "0x..." for Net-SNMP's key options.
std::string hexKey(const std::vector<unsigned char>& bytes);

}  // namespace e2e
