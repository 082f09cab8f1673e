// The Windows backend's handle: one mutex held for the whole of each call,
// the table of ntdll entry points shared with the operating-system
// identification, the page size, the latest process snapshot, the process
// CPU cache and the adapters of the interface list being served.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_WINDOWS_HANDLE_H
#define HOSTPROBE_SYSINFO_WINDOWS_WINDOWS_HANDLE_H

#include "sysinfo/nt_library.h"
#include "sysinfo/proc_cpu_cache.h"
#include "sysinfo/sigar.h"
#include "sysinfo/windows/adapter_list.h"
#include "sysinfo/windows/process_snapshot.h"

#include <windows.h>

#include <cstdint>
#include <mutex>

struct sigar_t {
    std::mutex mutex;
    // Loaded on first use under the lock; the process and page-file queries
    // reach ntdll through it.
    hp::sysinfo::NtLibrary ntLibrary;
    std::uint64_t pageSize = 4096;
    hp::sysinfo::windows_host::ProcessSnapshot processes;
    hp::sysinfo::ProcCpuCache procCpu;
    // Loaded by an interface list query and held until that list is destroyed.
    hp::sysinfo::windows_host::AdapterList adapters;
    bool adaptersHeld = false;
};

namespace hp::sysinfo::windows_host {

using HandleLock = std::lock_guard<std::mutex>;

// Statuses. Failed Win32 calls answer their own error code (GetLastError, or
// the code a registry or IP helper call returns); ntdll statuses are turned
// into the matching Win32 code. The layer's own failures (EINVAL, ENOMEM,
// ESRCH, ENOTSUP) keep their errno numbers, as in every backend.
int lastErrorStatus();
int ntStatusToStatus(LONG status);

// ntdll's system and process queries through the handle's table, which they
// load when it is not yet; the caller holds the handle's lock. An entry point
// the table lacks answers STATUS_PROCEDURE_NOT_FOUND.
LONG querySystemInformation(sigar_t* sigar, ULONG infoClass, PVOID buffer, ULONG bytes, PULONG needed);
LONG queryInformationProcess(sigar_t* sigar, HANDLE process, ULONG infoClass, PVOID buffer, ULONG bytes,
                             PULONG needed);

}  // namespace hp::sysinfo::windows_host

#endif
