// Outside Windows there is no system library to load, so the identification
// that needs it reports itself as not implemented.
#include "sysinfo/nt_library.h"

namespace hp::sysinfo {
namespace {

class NoSystemLibrary : public VersionQuery {
public:
    HMODULE loadLibrary(const char*) override { return nullptr; }
    FARPROC procAddress(HMODULE, const char*) override { return nullptr; }
    LONG rtlGetVersion(FARPROC, OSVERSIONINFOEXW*) override { return -1; }
    int systemMetrics(int) override { return 0; }
};

}  // namespace

VersionQuery& defaultVersionQuery() {
    static NoSystemLibrary calls;
    return calls;
}

}  // namespace hp::sysinfo
