// Fake backend: handle, processors, CPU time, memory and system identity.
#include "sysinfo/fake/fake_handle.h"
#include "sysinfo/record_lists.h"

#include <cerrno>
#include <new>

using namespace hp::sysinfo;
using namespace hp::sysinfo::fake;

extern "C" {

int sigar_open(sigar_t** out) {
    if (out == nullptr) {
        return EINVAL;
    }
    *out = nullptr;
    FakeHost& host = FakeHost::instance();
    host.enter(Call::Open);
    const int status = takeFrom(&HostScript::open).status;
    host.leave();
    if (status != SIGAR_OK) {
        return status;
    }
    auto* handle = new (std::nothrow) sigar_t;
    if (handle == nullptr) {
        return ENOMEM;
    }
    host.registerHandle(handle);
    *out = handle;
    return SIGAR_OK;
}

int sigar_close(sigar_t* sigar) {
    {
        CallScope scope(sigar, Call::Close);
        if (!scope.valid()) {
            return EINVAL;
        }
        FakeHost::instance().unregisterHandle(sigar);
    }
    delete sigar;
    return SIGAR_OK;
}

int sigar_cpu_info_list_get(sigar_t* sigar, sigar_cpu_info_list_t* list) {
    CallScope scope(sigar, Call::CpuInfoListGet);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    const auto outcome = takeFrom(&HostScript::cpuInfoList);
    if (outcome.status != SIGAR_OK) {
        markReleased(list);
        return outcome.status;
    }
    return fillList(list, outcome.value);
}

int sigar_cpu_info_list_destroy(sigar_t* sigar, sigar_cpu_info_list_t* list) {
    CallScope scope(sigar, Call::CpuInfoListDestroy);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    releaseList(list);
    return SIGAR_OK;
}

int sigar_cpu_get(sigar_t* sigar, sigar_cpu_t* cpu) {
    CallScope scope(sigar, Call::CpuGet);
    if (!scope.valid() || cpu == nullptr) {
        return EINVAL;
    }
    return deliver(takeFrom(&HostScript::cpu), cpu);
}

int sigar_mem_get(sigar_t* sigar, sigar_mem_t* mem) {
    CallScope scope(sigar, Call::MemGet);
    if (!scope.valid() || mem == nullptr) {
        return EINVAL;
    }
    return deliver(takeFrom(&HostScript::mem), mem);
}

int sigar_swap_get(sigar_t* sigar, sigar_swap_t* swap) {
    CallScope scope(sigar, Call::SwapGet);
    if (!scope.valid() || swap == nullptr) {
        return EINVAL;
    }
    return deliver(takeFrom(&HostScript::swap), swap);
}

int sigar_sys_info_get(sigar_t* sigar, sigar_sys_info_t* info) {
    CallScope scope(sigar, Call::SysInfoGet);
    if (!scope.valid() || info == nullptr) {
        return EINVAL;
    }
    return deliver(takeFrom(&HostScript::sysInfo), info);
}

int sigar_net_info_get(sigar_t* sigar, sigar_net_info_t* info) {
    CallScope scope(sigar, Call::NetInfoGet);
    if (!scope.valid() || info == nullptr) {
        return EINVAL;
    }
    return deliver(takeFrom(&HostScript::netInfo), info);
}

}  // extern "C"
