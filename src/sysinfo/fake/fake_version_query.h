// Scripted Windows version-query calls for tests of the identification:
// what the library offers and what RtlGetVersion reports, and a record of the
// calls made. Used under the handle's lock, like the real calls.
#ifndef HOSTPROBE_SYSINFO_FAKE_FAKE_VERSION_QUERY_H
#define HOSTPROBE_SYSINFO_FAKE_FAKE_VERSION_QUERY_H

#include "sysinfo/nt_library.h"

#include <set>
#include <string>
#include <vector>

namespace hp::sysinfo::fake {

class FakeVersionQuery : public VersionQuery {
public:
    // Script.
    bool libraryLoads = true;
    std::set<std::string> missingNames;  // names the library lacks
    LONG rtlStatus = 0;
    OSVERSIONINFOEXW reported{};  // copied out by RtlGetVersion, all but its size field
    int serverR2Metric = 0;

    // What the identification asked.
    std::vector<std::string> loadedNames;  // names passed to LoadLibraryA
    std::vector<std::string> resolvedNames;  // names passed to GetProcAddress, in order
    unsigned rtlCalls = 0;
    DWORD sizeOnEntry = 0;  // dwOSVersionInfoSize as the last call received it
    std::vector<int> metricIndexes;

    HMODULE loadLibrary(const char* name) override;
    FARPROC procAddress(HMODULE library, const char* name) override;
    LONG rtlGetVersion(FARPROC entry, OSVERSIONINFOEXW* version) override;
    int systemMetrics(int index) override;
};

// A version record as RtlGetVersion reports it; csd is UTF-16, at most 128 units.
OSVERSIONINFOEXW windowsVersion(DWORD major, DWORD minor, DWORD build, BYTE productType, WORD suiteMask = 0,
                                const std::u16string& csd = u"");

}  // namespace hp::sysinfo::fake

#endif
