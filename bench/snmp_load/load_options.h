// Command line of the load generator.
#pragma once

#include <cstdint>
#include <string>

namespace snmp_load {

enum class Protocol { v2c, v3_auth_priv };

struct LoadOptions {
  std::uint16_t port = 0;  // the agent listens on 127.0.0.1:port
  Protocol protocol = Protocol::v2c;
  std::string community = "public";
  std::string user;       // SNMPv3 user (HMAC-SHA authentication, DES privacy)
  std::string auth_pass;
  std::string priv_pass;
  int outstanding = 1;    // requests in flight at any time, over all processes
  int processes = 1;      // generator processes sharing the outstanding requests
  long requests = 100000; // measured requests, over all processes
  double seconds = 10;    // longest measured time
  long warmup = 500;      // unmeasured requests per process before the measurement
  int timeout_ms = 1000;  // a request without an answer by then counts as lost
  bool spin = false;      // SNMPv2c: poll the socket without sleeping between responses
  int pause_us = 0;       // SNMPv2c: sleep this long after each answer before the next request
  std::string bulk_oid;   // SNMPv2c: GETBULK after this OID instead of the GET
  int max_repetitions = 25;
};

// Fills options from the command line; false with a message on bad input.
bool parse_load_options(int argc, char** argv, LoadOptions& options, std::string& error);
const char* load_usage();

}  // namespace snmp_load
