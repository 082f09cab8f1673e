// Times the process group's scan (the refresh tick's rebuild of the process
// table) over this host's real processes, topped up with sleeping children
// until the host runs at least the wanted number of processes.
//
//   process_scan_bench [--processes N] [--scans K]     defaults: 2000, 10
//
// Prints one line per scan and a summary with the median time per listed
// process; the target is at most 40 us per process. Beside the time, the CPU
// time the scanning thread used: on a busy machine it moves far less than
// the time does. The children are ended by pid before the program returns.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../count_options.h"
#include "agent_framework/mib_table.h"
#include "host_mib/agent_globals.h"
#include "host_mib/process_group.h"

extern char** environ;

namespace {

constexpr double kTargetMicrosPerProcess = 40.0;

struct Options {
  long nProcesses = 2000;
  long nScans = 10;
};

bool parseOptions(int argc, char** argv, Options& options) {
  return bench::parseCountOptions(argc, argv, {{"--processes", &options.nProcesses}, {"--scans", &options.nScans}});
}

unsigned long hostProcessCount() {
  sigar_proc_list_t list{};
  const unsigned long nCount = sigar_proc_list_get(g_pSigar, &list) == SIGAR_OK ? list.number : 0;
  sigar_proc_list_destroy(g_pSigar, &list);
  return nCount;
}

std::vector<pid_t> spawnSleepers(unsigned long nCount) {
  std::vector<pid_t> pids;
  char szProgram[] = "sleep";
  char szSeconds[] = "3600";
  char* argv[] = {szProgram, szSeconds, nullptr};
  for (unsigned long i = 0; i < nCount; ++i) {
    pid_t nPid = 0;
    if (posix_spawnp(&nPid, "sleep", nullptr, nullptr, argv, environ) != 0) {
      std::fprintf(stderr, "could spawn only %zu sleepers\n", pids.size());
      break;
    }
    pids.push_back(nPid);
  }
  return pids;
}

void endSleepers(const std::vector<pid_t>& pids) {
  for (pid_t nPid : pids) kill(nPid, SIGTERM);
  for (pid_t nPid : pids) waitpid(nPid, nullptr, 0);
}

Agentpp::MibTable& processTable(zph_net::CProcessGroup& group) {
  return *group.objects().back()->as_table();
}

int tableSize(zph_net::CProcessGroup& group) {
  Agentpp::ThreadSynchronize sync(processTable(group));
  return processTable(group).size();
}

double threadCpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct ScanCost {
  double dMs;
  double dCpuMs;
};

ScanCost scanCost(zph_net::CProcessGroup& group) {
  const double dCpuStart = threadCpuMillis();
  const auto start = std::chrono::steady_clock::now();
  group.updateProcesses();
  const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ScanCost{dMs, threadCpuMillis() - dCpuStart};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Deletes the group and the objects a Mib would otherwise own.
void deleteGroup(zph_net::CProcessGroup* pGroup) {
  const std::vector<Agentpp::MibEntry*> objects = pGroup->objects();
  delete pGroup;
  for (Agentpp::MibEntry* pObject : objects) delete pObject;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--processes N] [--scans K]\n", argv[0]);
    return 2;
  }
  if (sigar_open(&g_pSigar) != SIGAR_OK) {
    std::fprintf(stderr, "sigar_open failed\n");
    return 1;
  }
  const unsigned long nBefore = hostProcessCount();
  const std::vector<pid_t> sleepers =
      spawnSleepers(nBefore < static_cast<unsigned long>(options.nProcesses)
                        ? static_cast<unsigned long>(options.nProcesses) - nBefore
                        : 0);

  auto* pGroup = new zph_net::CProcessGroup(std::set<std::string>());
  // The first scan meets every process for the first time; later scans are
  // what the tick does every 2.5 s.
  const ScanCost first = scanCost(*pGroup);
  std::printf("first scan: %d rows, %.2f ms, %.2f ms CPU\n", tableSize(*pGroup), first.dMs, first.dCpuMs);

  std::vector<double> perProcessMicros;
  std::vector<double> perProcessCpuMicros;
  for (int i = 0; i < options.nScans; ++i) {
    const ScanCost cost = scanCost(*pGroup);
    const double nRows = std::max(tableSize(*pGroup), 1);
    perProcessMicros.push_back(cost.dMs * 1000.0 / nRows);
    perProcessCpuMicros.push_back(cost.dCpuMs * 1000.0 / nRows);
    std::printf("scan %2d: %.0f rows, %.2f ms, %.2f us per process, %.2f us CPU per process\n", i + 1, nRows,
                cost.dMs, perProcessMicros.back(), perProcessCpuMicros.back());
  }
  const double dMedian = median(perProcessMicros);
  std::printf("median: %.2f us per process (target <= %.0f us): %s; %.2f us CPU per process\n", dMedian,
              kTargetMicrosPerProcess, dMedian <= kTargetMicrosPerProcess ? "met" : "NOT met",
              median(perProcessCpuMicros));

  deleteGroup(pGroup);
  endSleepers(sleepers);
  sigar_close(g_pSigar);
  g_pSigar = nullptr;
  return 0;
}
