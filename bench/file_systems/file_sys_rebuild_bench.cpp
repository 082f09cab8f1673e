// Times the file-system table's rebuild over a mount table of many entries,
// most of them no local disk. The program moves itself into a private mount
// namespace, mounts a tmpfs below a scratch folder there and mounts the rest
// inside it: of every nine, one tmpfs, two bind mounts of a folder of the
// root file system (local-disk candidates that the layer probes and turns
// away) and six procfs instances. The mounts are removed
// again before it returns; none of them is ever seen outside the namespace.
//
//   file_sys_rebuild_bench [--mounts N] [--rebuilds K]     defaults: 1000, 20
//
// Needs root. Prints one line per rebuild and a summary with the median and
// the slowest rebuild; the target is at most 10 ms per rebuild.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "../count_options.h"
#include "agent_framework/mib_table.h"
#include "host_mib/agent_globals.h"
#include "host_mib/file_sys_group.h"

namespace {

constexpr double kTargetMs = 10.0;

struct Options {
  long nMounts = 1000;
  long nRebuilds = 20;
};

bool parseOptions(int argc, char** argv, Options& options) {
  return bench::parseCountOptions(argc, argv, {{"--mounts", &options.nMounts}, {"--rebuilds", &options.nRebuilds}});
}

bool enterPrivateMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) return false;
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The scratch folder on the root file system; its name carries the pid so
// that runs on one machine never meet.
std::string makeScratch() {
  const std::string strDir = "/tmp/hostprobe-fs-bench-" + std::to_string(getpid());
  return mkdir(strDir.c_str(), 0700) == 0 ? strDir : std::string();
}

// Mount n, by kind: a tmpfs, a bind mount of a folder of the root disk, or a procfs.
bool mountOne(const std::string& strBindSource, const std::string& strTarget, long n) {
  if (mkdir(strTarget.c_str(), 0700) != 0) return false;
  switch (n % 9) {
    case 0: return mount("bench", strTarget.c_str(), "tmpfs", 0, "size=64k") == 0;
    case 1:
    case 2: return mount(strBindSource.c_str(), strTarget.c_str(), nullptr, MS_BIND, nullptr) == 0;
    default: return mount("proc", strTarget.c_str(), "proc", 0, nullptr) == 0;
  }
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// This thread's processor time, user and system, in milliseconds: on a busy
// machine it shows what a rebuild costs apart from waiting for a processor.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void timeRebuilds(long nRebuilds, std::vector<double>& times, std::vector<double>& cpuTimes) {
  std::uint64_t nClockMs = 0;
  // Every update finds the interval passed, so every update rebuilds.
  zph_net::CFileSysGroup::CTabById table([&nClockMs] { return nClockMs += 1000; });
  for (long i = 0; i < nRebuilds; ++i) {
    const double dCpuStart = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    table.update(nullptr);
    times.push_back(millisecondsSince(start));
    cpuTimes.push_back(threadCpuMs() - dCpuStart);
    std::printf("rebuild %ld: %.3f ms (processor %.3f ms), %d rows\n", i + 1, times.back(), cpuTimes.back(),
                table.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--mounts N] [--rebuilds K]\n", argv[0]);
    return 2;
  }
  const std::string strScratch = makeScratch();
  if (strScratch.empty() || !enterPrivateMountNamespace()) {
    std::fprintf(stderr, "needs root: a private mount namespace and a scratch folder in /tmp\n");
    if (!strScratch.empty()) rmdir(strScratch.c_str());
    return 1;
  }
  const std::string strBindSource = strScratch + "/disk";
  const std::string strMounts = strScratch + "/mounts";
  mkdir(strBindSource.c_str(), 0700);
  mkdir(strMounts.c_str(), 0700);
  long nMade = 0;
  if (mount("bench", strMounts.c_str(), "tmpfs", 0, "size=16m") == 0) {
    while (nMade < options.nMounts && mountOne(strBindSource, strMounts + "/" + std::to_string(nMade), nMade)) ++nMade;
  }
  if (nMade < options.nMounts) std::fprintf(stderr, "could make only %ld mounts\n", nMade);

  const bool bOpened = sigar_open(&g_pSigar) == SIGAR_OK;
  std::vector<double> times;
  std::vector<double> cpuTimes;
  if (bOpened) {
    timeRebuilds(options.nRebuilds, times, cpuTimes);
    sigar_close(g_pSigar);
    g_pSigar = nullptr;
  }

  umount2(strMounts.c_str(), MNT_DETACH);
  rmdir(strMounts.c_str());
  rmdir(strBindSource.c_str());
  rmdir(strScratch.c_str());
  if (!bOpened) {
    std::fprintf(stderr, "sigar_open failed\n");
    return 1;
  }

  const double dMedian = median(times);
  std::printf(
      "file-system rebuild over %ld extra mounts: median %.3f ms, slowest %.3f ms, median processor time %.3f ms "
      "(target %.0f ms): %s\n",
      nMade, dMedian, *std::max_element(times.begin(), times.end()), median(cpuTimes), kTargetMs,
      dMedian <= kTargetMs ? "met" : "MISSED");
  return 0;
}
