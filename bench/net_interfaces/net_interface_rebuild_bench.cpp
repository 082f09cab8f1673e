// Times the network-interface table's rebuild over many links. The program
// makes a private network namespace of its own ("hpbench<pid>"), creates the
// bridges there with one `ip -batch`, enters the namespace, rebuilds the table
// again and again, then leaves and deletes the namespace with its links.
// Needs root.
//
//   net_interface_rebuild_bench [--links N] [--rebuilds K]   defaults: 1000, 20
//
// Prints one line per rebuild and the median; the target is at most 10 ms for
// 1,000 links.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../count_options.h"
#include "agent_framework/mib_table.h"
#include "host_mib/agent_globals.h"
#include "host_mib/net_interface_group.h"

namespace {

constexpr double kTargetMs = 10.0;
constexpr long kTargetLinks = 1000;

struct Options {
  long nLinks = kTargetLinks;
  long nRebuilds = 20;
};

bool parseOptions(int argc, char** argv, Options& options) {
  return bench::parseCountOptions(argc, argv, {{"--links", &options.nLinks}, {"--rebuilds", &options.nRebuilds}});
}

bool run(const std::string& strCommand) { return std::system(strCommand.c_str()) == 0; }

// Bridges, up, every tenth with an IPv4 address, so that rows differ as on a real host.
bool makeLinks(const std::string& strNamespace, long nLinks) {
  const std::string strBatch = "/tmp/" + strNamespace + ".batch";
  {
    std::ofstream batch(strBatch);
    for (long i = 0; i < nLinks; ++i) {
      const std::string strName = "hpb" + std::to_string(i);
      batch << "link add " << strName << " type bridge\n";
      batch << "link set " << strName << " up\n";
      if (i % 10 == 0) batch << "address add 10." << i / 250 << "." << i % 250 << ".1/24 dev " << strName << "\n";
    }
  }
  const bool bMade = run("ip -n " + strNamespace + " -batch " + strBatch);
  std::remove(strBatch.c_str());
  return bMade;
}

// Returns the namespace left behind (a descriptor to enter it again), or -1.
int enterNamespace(const std::string& strPath) {
  const int fdOwn = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  const bool bEntered = fdOwn >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
  if (fd >= 0) close(fd);
  if (!bEntered && fdOwn >= 0) close(fdOwn);
  return bEntered ? fdOwn : -1;
}

bool returnTo(int fdOwn) {
  const bool bReturned = setns(fdOwn, CLONE_NEWNET) == 0;
  close(fdOwn);
  return bReturned;
}

Agentpp::MibTable& table(zph_net::CNetInterfaceGroup& group) { return *group.objects().back()->as_table(); }

double rebuildMillis(zph_net::CNetInterfaceGroup& group) {
  const auto start = std::chrono::steady_clock::now();
  table(group).update(nullptr);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int tableSize(zph_net::CNetInterfaceGroup& group) {
  Agentpp::ThreadSynchronize sync(table(group));
  return table(group).size();
}

void deleteGroup(zph_net::CNetInterfaceGroup* pGroup) {
  const std::vector<Agentpp::MibEntry*> objects = pGroup->objects();
  delete pGroup;
  for (Agentpp::MibEntry* pObject : objects) delete pObject;
}

// Every call is a full interval after the previous one, so every update rebuilds.
std::uint64_t alwaysDueClock() {
  static std::uint64_t nNowMs = 0;
  return nNowMs += 1000;
}

int measure(const Options& options) {
  if (sigar_open(&g_pSigar) != SIGAR_OK) {
    std::fprintf(stderr, "sigar_open failed\n");
    return 1;
  }
  auto* pGroup = new zph_net::CNetInterfaceGroup(alwaysDueClock);
  const double dFirstMs = rebuildMillis(*pGroup);
  std::printf("first rebuild: %d rows, %.2f ms\n", tableSize(*pGroup), dFirstMs);
  std::vector<double> millis;
  for (long i = 0; i < options.nRebuilds; ++i) {
    millis.push_back(rebuildMillis(*pGroup));
    std::printf("rebuild %2ld: %d rows, %.2f ms\n", i + 1, tableSize(*pGroup), millis.back());
  }
  std::sort(millis.begin(), millis.end());
  const double dMedian = millis[millis.size() / 2];
  std::printf("median: %.2f ms for %ld links", dMedian, options.nLinks);
  if (options.nLinks == kTargetLinks) {
    std::printf(" (target <= %.0f ms): %s", kTargetMs, dMedian <= kTargetMs ? "met" : "NOT met");
  }
  std::printf("\n");
  deleteGroup(pGroup);
  sigar_close(g_pSigar);
  g_pSigar = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--links N] [--rebuilds K]\n", argv[0]);
    return 2;
  }
  const std::string strNamespace = "hpbench" + std::to_string(getpid());
  if (!run("ip netns add " + strNamespace)) {
    std::fprintf(stderr, "cannot make the network namespace %s (root needed)\n", strNamespace.c_str());
    return 1;
  }
  int nResult = 1;
  int fdOwn = -1;
  if (!makeLinks(strNamespace, options.nLinks)) {
    std::fprintf(stderr, "cannot make %ld links\n", options.nLinks);
  } else if ((fdOwn = enterNamespace("/run/netns/" + strNamespace)) < 0) {
    std::fprintf(stderr, "cannot enter %s\n", strNamespace.c_str());
  } else {
    nResult = measure(options);
    if (!returnTo(fdOwn)) nResult = 1;
  }
  run("ip netns delete " + strNamespace);
  return nResult;
}
