#include "worker_pool.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "udp_get_transport.h"
#include "usm_get_transport.h"

namespace snmp_load {
namespace {

constexpr auto kLongestWarmup = std::chrono::seconds(5);
constexpr auto kLongestStartWait = std::chrono::seconds(30);

struct WorkerShare {
  int outstanding;
  long requests;
  std::size_t first_latency;  // where its latencies go in the shared buffer
};

// Written by one worker, read by the parent after the worker ended.
struct WorkerReport {
  bool failed;
  char error[200];
  long answered;
  long refused;
  long lost;
  std::int64_t start_ns;
  std::int64_t end_ns;
  std::int64_t cpu_ns;
  std::size_t stored;
};

struct SharedHeader {
  std::atomic<int> arrived;  // workers ready to measure
};

// One anonymous shared mapping: header, one report per worker, latencies.
class SharedRun {
 public:
  SharedRun(int workers, std::size_t latencies) : workers_(workers) {
    size_ = sizeof(SharedHeader) + sizeof(WorkerReport) * workers + sizeof(std::uint32_t) * latencies;
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    base_ = memory == MAP_FAILED ? nullptr : static_cast<unsigned char*>(memory);
    if (base_ != nullptr) new (base_) SharedHeader{{0}};
  }
  ~SharedRun() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  SharedRun(const SharedRun&) = delete;
  SharedRun& operator=(const SharedRun&) = delete;

  bool ok() const { return base_ != nullptr; }
  SharedHeader& header() { return *reinterpret_cast<SharedHeader*>(base_); }
  WorkerReport& report(int worker) {
    return reinterpret_cast<WorkerReport*>(base_ + sizeof(SharedHeader))[worker];
  }
  std::uint32_t* latencies(std::size_t first) {
    return reinterpret_cast<std::uint32_t*>(base_ + sizeof(SharedHeader) + sizeof(WorkerReport) * workers_) + first;
  }

 private:
  int workers_;
  std::size_t size_ = 0;
  unsigned char* base_ = nullptr;
};

std::int64_t ns_of(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::int64_t cpu_ns_now() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Spreads the outstanding requests and the request budget over the workers.
std::vector<WorkerShare> split_load(const LoadOptions& o) {
  std::vector<WorkerShare> shares;
  std::size_t first = 0;
  for (int i = 0; i < o.processes; ++i) {
    const int outstanding = o.outstanding / o.processes + (i < o.outstanding % o.processes ? 1 : 0);
    const long requests = o.requests / o.processes + (i < o.requests % o.processes ? 1 : 0);
    shares.push_back({outstanding, requests, first});
    first += static_cast<std::size_t>(requests);
  }
  return shares;
}

std::unique_ptr<GetTransport> open_transport(const LoadOptions& o, std::string& error) {
  if (o.protocol == Protocol::v3_auth_priv) return open_usm_transport(o, error);
  const V2cRequest request = o.bulk_oid.empty() ? V2cRequest::get_system(o.community)
                                                : V2cRequest::bulk_after(o.community, o.bulk_oid, o.max_repetitions);
  if (request.empty()) return (error = "malformed OID " + o.bulk_oid), nullptr;
  auto udp = std::make_unique<UdpGetTransport>(request, o.spin, std::chrono::microseconds(o.pause_us));
  if (!udp->open(o.port, error)) return nullptr;
  return udp;
}

RunBounds bounds_from(Clock::time_point start, Clock::duration longest, long requests, int outstanding,
                      const LoadOptions& o) {
  const Clock::duration timeout = std::chrono::milliseconds(o.timeout_ms);
  return RunBounds{requests, outstanding, start + longest, start + longest + timeout, timeout};
}

// Every worker arrives here once, set up or failed; measuring starts when all
// have arrived (or the wait ends).
void wait_for_all(std::atomic<int>& arrived, int workers) {
  arrived.fetch_add(1);
  const Clock::time_point give_up = Clock::now() + kLongestStartWait;
  while (arrived.load() < workers && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

Clock::duration seconds_of(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Unmeasured requests first: discovery, caches and the agent's threads settle.
void warm_up(GetTransport& transport, const LoadOptions& o, const WorkerShare& share) {
  LoadTally discarded(nullptr, 0);
  const Clock::duration longest = std::min<Clock::duration>(kLongestWarmup, seconds_of(o.seconds));
  transport.run(bounds_from(Clock::now(), longest, o.warmup, share.outstanding, o), discarded);
}

void measure(GetTransport& transport, const LoadOptions& o, const WorkerShare& share, SharedRun& shared,
             WorkerReport& report) {
  LoadTally tally(shared.latencies(share.first_latency), static_cast<std::size_t>(share.requests));
  const std::int64_t cpu_start = cpu_ns_now();
  const Clock::time_point start = Clock::now();
  transport.run(bounds_from(start, seconds_of(o.seconds), share.requests, share.outstanding, o), tally);
  report.end_ns = ns_of(Clock::now());
  report.start_ns = ns_of(start);
  report.cpu_ns = cpu_ns_now() - cpu_start;
  report.answered = tally.answered();
  report.refused = tally.refused();
  report.lost = tally.lost();
  report.stored = tally.stored();
}

void run_worker(const LoadOptions& o, const WorkerShare& share, SharedRun& shared, WorkerReport& report) {
  std::string error;
  std::unique_ptr<GetTransport> transport = open_transport(o, error);
  if (transport != nullptr) warm_up(*transport, o, share);
  wait_for_all(shared.header().arrived, o.processes);
  if (transport == nullptr) {
    report.failed = true;
    std::snprintf(report.error, sizeof report.error, "%s", error.c_str());
    return;
  }
  measure(*transport, o, share, shared, report);
}

LoadSummary merge(const LoadOptions& o, const std::vector<WorkerShare>& shares, SharedRun& shared) {
  LoadSummary summary;
  summary.processes = o.processes;
  std::int64_t first_start = INT64_MAX, last_end = INT64_MIN, cpu_ns = 0, wall_ns = 0;
  for (int i = 0; i < o.processes; ++i) {
    const WorkerReport& r = shared.report(i);
    if (r.failed || r.end_ns == 0) {
      summary.errors.push_back(r.failed ? r.error : "generator process ended without a report");
      continue;
    }
    summary.answered += r.answered;
    summary.refused += r.refused;
    summary.lost += r.lost;
    first_start = std::min(first_start, r.start_ns);
    last_end = std::max(last_end, r.end_ns);
    cpu_ns += r.cpu_ns;
    wall_ns += r.end_ns - r.start_ns;
    const std::uint32_t* latencies = shared.latencies(shares[i].first_latency);
    summary.latencies_ns.insert(summary.latencies_ns.end(), latencies, latencies + r.stored);
  }
  if (last_end > first_start) summary.seconds = static_cast<double>(last_end - first_start) / 1e9;
  if (wall_ns > 0) summary.generator_cpu = static_cast<double>(cpu_ns) / static_cast<double>(wall_ns);
  return summary;
}

}  // namespace

LoadSummary run_load(const LoadOptions& options) {
  const std::vector<WorkerShare> shares = split_load(options);
  SharedRun shared(options.processes, static_cast<std::size_t>(options.requests));
  if (!shared.ok()) {
    LoadSummary failed;
    failed.errors.push_back("no shared memory for the results");
    return failed;
  }
  std::vector<pid_t> workers;
  for (int i = 0; i < options.processes; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      run_worker(options, shares[i], shared, shared.report(i));
      _exit(0);
    }
    if (pid > 0) workers.push_back(pid);
    if (pid < 0) shared.header().arrived.fetch_add(1);  // let the others start without it
  }
  for (const pid_t pid : workers) waitpid(pid, nullptr, 0);
  return merge(options, shares, shared);
}

}  // namespace snmp_load
