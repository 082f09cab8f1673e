// Net-SNMP's numeric output read back into values, and the host facts the
// private MIB's end-to-end tests compare the agent's answers with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "agent_sandbox.h"
#include "snmp_tools.h"

namespace e2e {

constexpr const char* NO_SUCH_INSTANCE = "No Such Instance currently exists at this OID";
constexpr const char* END_OF_MIB_VIEW =
    "No more variables left in this MIB View (It is past the end of the MIB tree)";

// One variable binding as a tool printed it with -On.
struct Binding {
  std::string oid;    // dotted, without the leading dot
  std::string type;   // "INTEGER", "STRING", "Hex-STRING", "Counter64", ...;
                      // "" for the exception texts such as NO_SUCH_INSTANCE
  std::string value;  // after the type; strings unquoted and unescaped, hex decoded
};

// The bindings in printed order. A line that starts no binding continues the
// value before it (a string holding a line break, wrapped hex).
std::vector<Binding> parseBindings(const std::string& output);

// The number of an INTEGER, Counter or Gauge value; fallback when it is none.
long long integerOf(const Binding& binding, long long fallback = -1);

// The sub-identifiers of oid after prefix; empty when oid is not below prefix.
std::vector<std::uint64_t> arcsBelow(const std::string& oid, const std::string& prefix);

// The standard CRC-32 (ISO-HDLC) of the bytes of text.
std::uint32_t crc32Of(const std::string& text);

// A tool's run and the bindings it printed.
struct Answer {
  RunResult run;
  std::vector<Binding> bindings;

  bool ok() const { return run.status.exited && run.status.code == 0; }
};
// A 5-second wait for each reply leaves room for a loaded machine.
Answer ask(const SnmpTools& tools, const std::string& tool, const std::vector<std::string>& options,
           const std::vector<std::string>& operands, int timeoutSeconds = 5);

// Polls condition every interval until it holds or timeout passes; for
// conditions that start a program, which e2e::waitFor would start too often.
bool pollEvery(std::chrono::milliseconds interval, std::chrono::milliseconds timeout,
               const std::function<bool()>& condition);

// Writes config with a free port and starts the agent (through launcher,
// see AgentSandbox::start); true once it listens.
bool startAgent(AgentSandbox& sandbox, AgentConfig& config, const std::vector<std::string>& launcher = {});

// The process ids `ps -e` lists now.
std::set<long> psPids();

// The running process whose executable is the file at path, or -1.
pid_t pidOfExecutable(const std::string& path);

}  // namespace e2e
