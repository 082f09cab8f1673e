// Handle life cycle of the Windows backend.
#include "sysinfo/windows/windows_handle.h"

#include <winternl.h>

#include <cerrno>
#include <new>

namespace hp::sysinfo::windows_host {
namespace {

constexpr LONG kStatusProcedureNotFound = static_cast<LONG>(0xC000007AL);

std::uint64_t pageSize() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize == 0 ? 4096 : system.dwPageSize;
}

// GetProcAddress answers a generic function pointer; the exported function's
// true type is restored here.
template <class Function>
Function entryOf(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

int lastErrorStatus() {
    const DWORD error = GetLastError();
    return error == 0 ? ERROR_GEN_FAILURE : static_cast<int>(error);
}

int ntStatusToStatus(LONG status) {
    const ULONG error = RtlNtStatusToDosError(status);
    return error == 0 ? ERROR_GEN_FAILURE : static_cast<int>(error);
}

LONG querySystemInformation(sigar_t* sigar, ULONG infoClass, PVOID buffer, ULONG bytes, PULONG needed) {
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    ensureLoaded(sigar->ntLibrary);
    if (sigar->ntLibrary.ntQuerySystemInformation == nullptr) {
        return kStatusProcedureNotFound;
    }
    return entryOf<Query>(sigar->ntLibrary.ntQuerySystemInformation)(infoClass, buffer, bytes, needed);
}

LONG queryInformationProcess(sigar_t* sigar, HANDLE process, ULONG infoClass, PVOID buffer, ULONG bytes,
                             PULONG needed) {
    using Query = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    ensureLoaded(sigar->ntLibrary);
    if (sigar->ntLibrary.ntQueryInformationProcess == nullptr) {
        return kStatusProcedureNotFound;
    }
    return entryOf<Query>(sigar->ntLibrary.ntQueryInformationProcess)(process, infoClass, buffer, bytes, needed);
}

}  // namespace hp::sysinfo::windows_host

namespace hp::sysinfo {

NtLibraryAccess accessNtLibrary(sigar_t* handle) { return NtLibraryAccess(handle->mutex, handle->ntLibrary); }

}  // namespace hp::sysinfo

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
