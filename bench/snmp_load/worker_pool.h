// Runs the load in one or more forked generator processes that warm up,
// start measuring together, and leave their counts and latencies in shared
// memory for the parent to merge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "load_options.h"

namespace snmp_load {

struct LoadSummary {
  int processes = 0;
  long answered = 0;
  long refused = 0;
  long lost = 0;
  double seconds = 0;          // from the first process's start to the last one's end
  double generator_cpu = 0;    // CPU time of the processes over their wall time, per process
  std::vector<std::uint32_t> latencies_ns;
  std::vector<std::string> errors;  // one per process that could not run
};

// Runs options.processes generator processes and waits for each by its pid.
LoadSummary run_load(const LoadOptions& options);

}  // namespace snmp_load
