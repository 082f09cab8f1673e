// The Windows system calls behind the handle's library table.
#include "sysinfo/nt_library.h"

namespace hp::sysinfo {
namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);

class WindowsSystemLibrary : public VersionQuery {
public:
    HMODULE loadLibrary(const char* name) override { return LoadLibraryA(name); }
    FARPROC procAddress(HMODULE library, const char* name) override { return GetProcAddress(library, name); }
    LONG rtlGetVersion(FARPROC entry, OSVERSIONINFOEXW* version) override {
        return reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(entry))(version);
    }
    int systemMetrics(int index) override { return GetSystemMetrics(index); }
};

}  // namespace

VersionQuery& defaultVersionQuery() {
    static WindowsSystemLibrary calls;
    return calls;
}

}  // namespace hp::sysinfo
