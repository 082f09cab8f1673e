// The cost of saving a persistent group when a SET commits: SETs of
// sysLocation with and without the saved-data folder (without it nothing is
// written), and GETs of the same group in both cases, which never save.
// Usage: mib_save_bench [folder]  (default: mib_save_bench.d in the working
// directory, so that the files go to the disk the agent would use).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/snmp_group.h"
#include "agent_framework/system_group.h"

namespace {

using namespace Agentpp;

constexpr const char* kLocation = "1.3.6.1.2.1.1.6.0";
constexpr int kSets = 300;
constexpr int kGets = 200000;

template <class Serve>
double ns_per(int count, Serve serve) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) serve(i);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

void serve(Mib& mib, unsigned char type, const SnmpSyntax& value) {
  Pdu pdu;
  pdu.type = type;
  pdu.vbs.emplace_back(Oid(kLocation), value);
  Request req(pdu, Snmp_pp::version3);
  mib.serve(&req);
}

void measure(const char* mode, const std::string& folder) {
  Mib mib;
  mib.set_persistent_folder(folder);
  mib.add(new sysGroup("Agent of ZEPHO", Oidx("1.3.6.1.4.1.60000"), 10, "contact"));
  mib.add(new snmpGroup());
  mib.init();
  const double set_ns = ns_per(kSets, [&](int i) {
    serve(mib, sNMP_PDU_SET, OctetStr(("rack-" + std::to_string(i)).c_str()));
  });
  const double get_ns = ns_per(kGets, [&](int) { serve(mib, sNMP_PDU_GET, Null()); });
  std::printf("%-14s set_us=%.1f get_ns=%.0f\n", mode, set_ns / 1000.0, get_ns);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "mib_save_bench.d";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  measure("no-folder", folder + "/missing/");
  measure("write-through", folder + "/");
  std::filesystem::remove_all(folder, error);
  return 0;
}
