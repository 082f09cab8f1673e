#include "sysinfo/nt_library.h"

namespace hp::sysinfo {
namespace {

constexpr const char* kLibraryName = "ntdll.dll";

}  // namespace

void ensureLoaded(NtLibrary& table) {
    if (table.loadFailed || table.library != nullptr) {
        return;
    }
    table.library = table.calls->loadLibrary(kLibraryName);
    if (table.library == nullptr) {
        table.loadFailed = true;
        return;
    }
    table.ntQuerySystemInformation = table.calls->procAddress(table.library, "NtQuerySystemInformation");
    table.ntQueryInformationProcess = table.calls->procAddress(table.library, "NtQueryInformationProcess");
    table.rtlGetVersion = table.calls->procAddress(table.library, "RtlGetVersion");
}

void useVersionQuery(sigar_t* handle, VersionQuery& calls) {
    accessNtLibrary(handle).table().calls = &calls;
}

}  // namespace hp::sysinfo
