// The handle's table of the Windows system library: the library itself and
// the entry points found in it, loaded at most once for the handle's life.
// The platform calls behind it form a small seam: a Windows backend fills it
// with LoadLibraryA, GetProcAddress, RtlGetVersion and GetSystemMetrics, and
// tests fill it with a script.
#ifndef HOSTPROBE_SYSINFO_NT_LIBRARY_H
#define HOSTPROBE_SYSINFO_NT_LIBRARY_H

#include "sysinfo/sigar.h"
#include "sysinfo/windows_names.h"

#include <mutex>

namespace hp::sysinfo {

class VersionQuery {
public:
    virtual ~VersionQuery() = default;
    // LoadLibraryA: null when the library cannot be loaded.
    virtual HMODULE loadLibrary(const char* name) = 0;
    // GetProcAddress: null when the library has no such name.
    virtual FARPROC procAddress(HMODULE library, const char* name) = 0;
    // Calls the RtlGetVersion found at `entry`; 0 means success.
    virtual LONG rtlGetVersion(FARPROC entry, OSVERSIONINFOEXW* version) = 0;
    // GetSystemMetrics.
    virtual int systemMetrics(int index) = 0;
};

// The platform's own calls. Where there is no Windows system library to load
// (every build but Windows) it loads nothing.
VersionQuery& defaultVersionQuery();

struct NtLibrary {
    VersionQuery* calls = &defaultVersionQuery();
    HMODULE library = nullptr;
    FARPROC ntQuerySystemInformation = nullptr;
    FARPROC ntQueryInformationProcess = nullptr;
    FARPROC rtlGetVersion = nullptr;
    bool loadFailed = false;
};

// Loads the library and resolves its names unless an earlier call did or
// failed: a failed load is never tried again, and a name that is not found
// leaves only its own entry empty.
void ensureLoaded(NtLibrary& table);

// The handle's table while the handle's lock is held; each backend defines it
// over its own handle. The caller must not hold the handle's lock already.
class NtLibraryAccess {
public:
    NtLibraryAccess(std::mutex& handleMutex, NtLibrary& table) : lock_(handleMutex), table_(table) {}
    NtLibrary& table() const { return table_; }

private:
    std::lock_guard<std::mutex> lock_;
    NtLibrary& table_;
};

NtLibraryAccess accessNtLibrary(sigar_t* handle);

// Replaces the platform calls of an open handle whose table was not used yet.
void useVersionQuery(sigar_t* handle, VersionQuery& calls);

}  // namespace hp::sysinfo

#endif
