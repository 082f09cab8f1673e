// Load generator for an SNMP agent on 127.0.0.1: GETs of sysDescr.0 and
// sysUpTime.0 (SNMPv2c, or SNMPv3 authPriv) or SNMPv2c GETBULKs, with a fixed
// number of requests outstanding, bounded in count and time. Prints one line
// of key=value figures.
#include <algorithm>
#include <cstdio>
#include <string>

#include "load_options.h"
#include "worker_pool.h"

namespace {

double percentile_us(std::vector<std::uint32_t>& latencies_ns, double fraction) {
  if (latencies_ns.empty()) return 0;
  const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(latencies_ns.size() - 1));
  std::nth_element(latencies_ns.begin(), latencies_ns.begin() + static_cast<long>(rank), latencies_ns.end());
  return latencies_ns[rank] / 1000.0;
}

void print_summary(snmp_load::LoadSummary& s) {
  const double rate = s.seconds > 0 ? static_cast<double>(s.answered) / s.seconds : 0;
  const double p50 = percentile_us(s.latencies_ns, 0.50);
  const double p99 = percentile_us(s.latencies_ns, 0.99);
  std::printf("rps=%.0f p50_us=%.1f p99_us=%.1f answered=%ld refused=%ld lost=%ld seconds=%.3f processes=%d "
              "generator_cpu=%.2f\n",
              rate, p50, p99, s.answered, s.refused, s.lost, s.seconds, s.processes, s.generator_cpu);
}

}  // namespace

int main(int argc, char** argv) {
  snmp_load::LoadOptions options;
  std::string error;
  if (!snmp_load::parse_load_options(argc, argv, options, error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), snmp_load::load_usage());
    return 2;
  }
  snmp_load::LoadSummary summary = snmp_load::run_load(options);
  for (const std::string& message : summary.errors) std::fprintf(stderr, "snmp_load_gen: %s\n", message.c_str());
  print_summary(summary);
  if (summary.answered == 0) std::fprintf(stderr, "snmp_load_gen: no request was answered\n");
  return summary.errors.empty() && summary.answered > 0 ? 0 : 1;
}
