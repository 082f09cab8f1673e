// Times the process group's scan (the refresh tick's rebuild of the process
// table) over this host's real processes, topped up with sleeping children
// until the host runs at least the wanted number of processes.
//
//   process_scan_bench [--processes N] [--scans K]     defaults: 2000, 10
//
// Prints one line per scan and a summary with the median time per listed
// process; the target is at most 40 us per process. The children are ended
// by pid before the program returns.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

double scanMillis(zph_net::CProcessGroup& group) {
  const auto start = std::chrono::steady_clock::now();
  group.updateProcesses();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
  const double dFirstMs = scanMillis(*pGroup);
  std::printf("first scan: %d rows, %.2f ms\n", tableSize(*pGroup), dFirstMs);

  std::vector<double> perProcessMicros;
  for (int i = 0; i < options.nScans; ++i) {
    const double dMs = scanMillis(*pGroup);
    const int nRows = tableSize(*pGroup);
    perProcessMicros.push_back(dMs * 1000.0 / std::max(nRows, 1));
    std::printf("scan %2d: %d rows, %.2f ms, %.2f us per process\n", i + 1, nRows, dMs, perProcessMicros.back());
  }
  std::sort(perProcessMicros.begin(), perProcessMicros.end());
  const double dMedian = perProcessMicros[perProcessMicros.size() / 2];
  std::printf("median: %.2f us per process (target <= %.0f us): %s\n", dMedian, kTargetMicrosPerProcess,
              dMedian <= kTargetMicrosPerProcess ? "met" : "NOT met");

  deleteGroup(pGroup);
  endSleepers(sleepers);
  sigar_close(g_pSigar);
  g_pSigar = nullptr;
  return 0;
}
