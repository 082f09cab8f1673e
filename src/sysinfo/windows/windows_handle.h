// The Windows backend's handle: one mutex held for the whole of each call,
// the ntdll entry points it reaches by address, the page size, the latest
// process snapshot and the process CPU cache.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_WINDOWS_HANDLE_H
#define HOSTPROBE_SYSINFO_WINDOWS_WINDOWS_HANDLE_H

#include "sysinfo/proc_cpu_cache.h"
#include "sysinfo/sigar.h"
#include "sysinfo/windows/process_snapshot.h"

#include <windows.h>

#include <cstdint>
#include <mutex>

namespace hp::sysinfo::windows_host {

// ntdll's system and process queries are not in the import libraries of every
// toolchain and not all of them are documented, so they are found by name when
// the handle opens; a test can put its own functions in their place.
struct NtdllFunctions {
    using QuerySystemInformation = LONG(WINAPI*)(ULONG infoClass, PVOID buffer, ULONG bytes, PULONG needed);
    using QueryInformationProcess = LONG(WINAPI*)(HANDLE process, ULONG infoClass, PVOID buffer,
                                                  ULONG bytes, PULONG needed);
    using NtStatusToDosError = ULONG(WINAPI*)(LONG status);

    QuerySystemInformation querySystemInformation = nullptr;
    QueryInformationProcess queryInformationProcess = nullptr;
    NtStatusToDosError statusToDosError = nullptr;
};

// Finds the three in the already loaded ntdll. 0 or a Win32 error.
int loadNtdllFunctions(NtdllFunctions& functions);

using HandleLock = std::lock_guard<std::mutex>;

}  // namespace hp::sysinfo::windows_host

struct sigar_t {
    std::mutex mutex;
    hp::sysinfo::windows_host::NtdllFunctions ntdll;
    std::uint64_t pageSize = 4096;
    hp::sysinfo::windows_host::ProcessSnapshot processes;
    hp::sysinfo::ProcCpuCache procCpu;
};

namespace hp::sysinfo::windows_host {

// Statuses. Failed Win32 calls answer their own error code (GetLastError, or
// the code a registry or IP helper call returns); ntdll statuses are turned
// into the matching Win32 code. The layer's own failures (EINVAL, ENOMEM,
// ESRCH, ENOTSUP) keep their errno numbers, as in every backend.
int lastErrorStatus();
int ntStatusToStatus(const sigar_t* sigar, LONG status);

}  // namespace hp::sysinfo::windows_host

#endif
