// Handle life cycle of the Windows backend.
#include "sysinfo/windows/windows_handle.h"

#include <cerrno>
#include <new>

namespace hp::sysinfo::windows_host {
namespace {

template <class Function>
bool findExport(HMODULE module, const char* name, Function& target) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        return false;
    }
    // GetProcAddress answers a generic function pointer; the exported
    // function's true type is restored here.
    target = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    return true;
}

std::uint64_t pageSize() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize == 0 ? 4096 : system.dwPageSize;
}

}  // namespace

int loadNtdllFunctions(NtdllFunctions& functions) {
    // ntdll is mapped into every process before any code runs: no load needed.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr) {
        return lastErrorStatus();
    }
    if (!findExport(ntdll, "NtQuerySystemInformation", functions.querySystemInformation) ||
        !findExport(ntdll, "NtQueryInformationProcess", functions.queryInformationProcess) ||
        !findExport(ntdll, "RtlNtStatusToDosError", functions.statusToDosError)) {
        return lastErrorStatus();
    }
    return 0;
}

int lastErrorStatus() {
    const DWORD error = GetLastError();
    return error == 0 ? ERROR_GEN_FAILURE : static_cast<int>(error);
}

int ntStatusToStatus(const sigar_t* sigar, LONG status) {
    const ULONG error = sigar->ntdll.statusToDosError(status);
    return error == 0 ? ERROR_GEN_FAILURE : static_cast<int>(error);
}

}  // namespace hp::sysinfo::windows_host

using namespace hp::sysinfo::windows_host;

extern "C" int sigar_open(sigar_t** out) {
    if (out == nullptr) {
        return EINVAL;
    }
    *out = nullptr;
    auto* sigar = new (std::nothrow) sigar_t;
    if (sigar == nullptr) {
        return ENOMEM;
    }
    if (const int status = loadNtdllFunctions(sigar->ntdll)) {
        delete sigar;
        return status;
    }
    sigar->pageSize = pageSize();
    *out = sigar;
    return SIGAR_OK;
}

extern "C" int sigar_close(sigar_t* sigar) {
    if (sigar == nullptr) {
        return EINVAL;
    }
    delete sigar;
    return SIGAR_OK;
}
