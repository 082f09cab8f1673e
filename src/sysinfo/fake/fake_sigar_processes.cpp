// Fake backend: processes.
#include "sysinfo/fake/fake_handle.h"
#include "sysinfo/record_lists.h"

#include <cerrno>
#include <string>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::fake;

namespace {

Outcome<std::vector<sigar_pid_t>> takeProcessList() {
    auto script = FakeHost::instance().edit();
    const int status = script->procList.take().status;
    std::vector<sigar_pid_t> pids;
    if (status == SIGAR_OK) {
        for (const FakeProcess& process : script->processes) {
            pids.push_back(process.pid);
        }
    }
    return {status, pids};
}

// Runs `query` on the scripted process, or answers ESRCH for an unknown pid.
template <class Query>
int withProcess(sigar_pid_t pid, Query query) {
    auto script = FakeHost::instance().edit();
    FakeProcess* process = script->findProcess(pid);
    return process == nullptr ? ESRCH : query(*process);
}

}  // namespace

extern "C" {

int sigar_proc_list_get(sigar_t* sigar, sigar_proc_list_t* list) {
    CallScope scope(sigar, Call::ProcListGet);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    int status = reservePidList(list, 1);
    if (status != SIGAR_OK) {
        return status;
    }
    const auto outcome = takeProcessList();
    releaseList(list);
    return outcome.status != SIGAR_OK ? outcome.status : fillList(list, outcome.value);
}

int sigar_proc_list_destroy(sigar_t* sigar, sigar_proc_list_t* list) {
    CallScope scope(sigar, Call::ProcListDestroy);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    releaseList(list);
    return SIGAR_OK;
}

int sigar_proc_state_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_state_t* state) {
    CallScope scope(sigar, Call::ProcStateGet);
    if (!scope.valid() || state == nullptr) {
        return EINVAL;
    }
    return withProcess(pid, [state](FakeProcess& p) { return deliver(p.state.take(), state); });
}

int sigar_proc_args_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_args_t* args) {
    CallScope scope(sigar, Call::ProcArgsGet);
    if (args == nullptr) {
        return EINVAL;
    }
    markReleased(args);
    if (!scope.valid()) {
        return EINVAL;
    }
    return withProcess(pid, [args](FakeProcess& p) {
        const auto outcome = p.args.take();
        return outcome.status != SIGAR_OK ? outcome.status : fillList(args, outcome.value);
    });
}

int sigar_proc_args_destroy(sigar_t* sigar, sigar_proc_args_t* args) {
    CallScope scope(sigar, Call::ProcArgsDestroy);
    if (!scope.valid() || args == nullptr) {
        return EINVAL;
    }
    releaseList(args);
    return SIGAR_OK;
}

int sigar_proc_cpu_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_cpu_t* cpu) {
    CallScope scope(sigar, Call::ProcCpuGet);
    if (!scope.valid() || cpu == nullptr) {
        return EINVAL;
    }
    return withProcess(pid, [cpu](FakeProcess& p) { return deliver(p.cpu.take(), cpu); });
}

int sigar_proc_mem_get(sigar_t* sigar, sigar_pid_t pid, sigar_proc_mem_t* mem) {
    CallScope scope(sigar, Call::ProcMemGet);
    if (!scope.valid() || mem == nullptr) {
        return EINVAL;
    }
    return withProcess(pid, [mem](FakeProcess& p) { return deliver(p.mem.take(), mem); });
}

}  // extern "C"
