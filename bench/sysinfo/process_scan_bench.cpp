// Cost of one full process scan as the process table makes it: the list, then
// state, arguments, CPU and memory of every listed process. Reported per
// process, with the test's own sleepers added to the host's processes.
#include "sysinfo/sigar.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

class Sleepers {
public:
    explicit Sleepers(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (;;) {
                    pause();
                }
            }
            if (pid > 0) {
                pids_.push_back(pid);
            }
        }
    }
    ~Sleepers() {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
        }
        for (pid_t pid : pids_) {
            waitpid(pid, nullptr, 0);
        }
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

private:
    std::vector<pid_t> pids_;
};

unsigned long scanOnce(sigar_t* sigar) {
    sigar_proc_list_t list;
    unsigned long scanned = 0;
    if (sigar_proc_list_get(sigar, &list) == 0) {
        for (unsigned long i = 0; i < list.number; ++i) {
            sigar_proc_state_t state;
            if (sigar_proc_state_get(sigar, list.data[i], &state) != 0) {
                continue;
            }
            sigar_proc_args_t args;
            sigar_proc_args_get(sigar, list.data[i], &args);
            sigar_proc_args_destroy(sigar, &args);
            sigar_proc_cpu_t cpu;
            sigar_proc_cpu_get(sigar, list.data[i], &cpu);
            sigar_proc_mem_t mem;
            sigar_proc_mem_get(sigar, list.data[i], &mem);
            benchmark::DoNotOptimize(mem);
            ++scanned;
        }
    }
    sigar_proc_list_destroy(sigar, &list);
    return scanned;
}

void BM_FullProcessScan(benchmark::State& state) {
    const Sleepers sleepers(static_cast<int>(state.range(0)));
    sigar_t* sigar = nullptr;
    if (sigar_open(&sigar) != 0) {
        state.SkipWithError("sigar_open failed");
        return;
    }
    unsigned long processes = 0;
    for (auto _ : state) {
        processes = scanOnce(sigar);
    }
    sigar_close(sigar);
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["per_process"] = benchmark::Counter(
        static_cast<double>(processes) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FullProcessScan)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
