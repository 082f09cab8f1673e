#include "load_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace snmp_load {
namespace {

bool parse_long(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

bool parse_seconds(const char* text, double& out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value > 0) || value > 3600) return false;
  out = value;
  return true;
}

// Only the loopback address is ever a target.
bool parse_target(const char* text, std::uint16_t& port) {
  const char* prefix = "127.0.0.1:";
  if (std::strncmp(text, prefix, std::strlen(prefix)) != 0) return false;
  long value = 0;
  if (!parse_long(text + std::strlen(prefix), 1, 65535, value)) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool parse_protocol(const char* text, Protocol& out) {
  if (std::strcmp(text, "2c") == 0) {
    out = Protocol::v2c;
    return true;
  }
  if (std::strcmp(text, "3") == 0) {
    out = Protocol::v3_auth_priv;
    return true;
  }
  return false;
}

bool parse_int(const char* text, long low, long high, int& out) {
  long value = 0;
  if (!parse_long(text, low, high, value)) return false;
  out = static_cast<int>(value);
  return true;
}

bool parse_flag(const char* text, bool& out) {
  if (std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0) return false;
  out = text[0] == '1';
  return true;
}

bool apply_option(const std::string& name, const char* value, LoadOptions& o) {
  if (name == "--target") return parse_target(value, o.port);
  if (name == "--version") return parse_protocol(value, o.protocol);
  if (name == "--community") return (o.community = value), true;
  if (name == "--user") return (o.user = value), true;
  if (name == "--auth-pass") return (o.auth_pass = value), true;
  if (name == "--priv-pass") return (o.priv_pass = value), true;
  if (name == "--outstanding") return parse_int(value, 1, 1024, o.outstanding);
  if (name == "--processes") return parse_int(value, 1, 64, o.processes);
  if (name == "--requests") return parse_long(value, 1, 100000000, o.requests);
  if (name == "--seconds") return parse_seconds(value, o.seconds);
  if (name == "--warmup") return parse_long(value, 0, 1000000, o.warmup);
  if (name == "--timeout-ms") return parse_int(value, 1, 60000, o.timeout_ms);
  if (name == "--spin") return parse_flag(value, o.spin);
  if (name == "--pause-us") return parse_int(value, 0, 1000000, o.pause_us);
  if (name == "--bulk") return (o.bulk_oid = value), true;
  if (name == "--max-repetitions") return parse_int(value, 1, 1000, o.max_repetitions);
  return false;
}

bool check_consistency(LoadOptions& o, std::string& error) {
  if (o.port == 0) return (error = "--target 127.0.0.1:<port> is required"), false;
  if (o.processes > o.outstanding) o.processes = o.outstanding;
  if (o.requests < o.processes) o.requests = o.processes;
  if (o.protocol == Protocol::v3_auth_priv && (o.user.empty() || o.auth_pass.size() < 8 || o.priv_pass.size() < 8)) {
    return (error = "SNMPv3 needs --user and pass phrases of at least 8 characters"), false;
  }
  return true;
}

}  // namespace

const char* load_usage() {
  return "usage: snmp_load_gen --target 127.0.0.1:<port> [--version 2c|3] [--community C]\n"
         "         [--user U --auth-pass A --priv-pass P] [--outstanding N] [--processes P]\n"
         "         [--requests R] [--seconds S] [--warmup W] [--timeout-ms T] [--spin 0|1]\n"
         "         [--bulk <oid> [--max-repetitions M]] [--pause-us U]\n"
         "GETs sysDescr.0 and sysUpTime.0 (SNMPv3: authPriv with HMAC-SHA and DES) and prints\n"
         "requests per second and latency percentiles. --spin 1 (SNMPv2c) waits for responses\n"
         "without sleeping, so that the agent's sends do not pay for waking the generator.\n"
         "--bulk (SNMPv2c) sends GETBULK requests for the M objects after <oid> instead.\n"
         "--pause-us (SNMPv2c) sleeps U microseconds after each answer before the next request,\n"
         "as a manager that polls now and then does.\n";
}

bool parse_load_options(int argc, char** argv, LoadOptions& options, std::string& error) {
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return (error = "missing value for " + name), false;
    if (!apply_option(name, argv[i + 1], options)) return (error = "bad option " + name + " " + argv[i + 1]), false;
  }
  return check_consistency(options, error);
}

}  // namespace snmp_load
