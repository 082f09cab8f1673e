#include "sysinfo/fake/fake_version_query.h"

#include <algorithm>

namespace hp::sysinfo::fake {
namespace {

std::intptr_t fakeEntryPoint() { return 0; }

char fakeLibrary;

}  // namespace

HMODULE FakeVersionQuery::loadLibrary(const char* name) {
    loadedNames.emplace_back(name);
    return libraryLoads ? reinterpret_cast<HMODULE>(&fakeLibrary) : nullptr;
}

FARPROC FakeVersionQuery::procAddress(HMODULE library, const char* name) {
    resolvedNames.emplace_back(name);
    if (library != reinterpret_cast<HMODULE>(&fakeLibrary) || missingNames.count(name) != 0) {
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(&fakeEntryPoint);
}

LONG FakeVersionQuery::rtlGetVersion(FARPROC entry, OSVERSIONINFOEXW* version) {
    ++rtlCalls;
    sizeOnEntry = version->dwOSVersionInfoSize;
    if (entry != reinterpret_cast<FARPROC>(&fakeEntryPoint)) {
        return -1;
    }
    if (rtlStatus == 0) {
        const DWORD size = version->dwOSVersionInfoSize;
        *version = reported;
        version->dwOSVersionInfoSize = size;
    }
    return rtlStatus;
}

int FakeVersionQuery::systemMetrics(int index) {
    metricIndexes.push_back(index);
    return index == SM_SERVERR2 ? serverR2Metric : 0;
}

OSVERSIONINFOEXW windowsVersion(DWORD major, DWORD minor, DWORD build, BYTE productType, WORD suiteMask,
                                const std::u16string& csd) {
    OSVERSIONINFOEXW version{};
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    version.dwBuildNumber = build;
    version.wProductType = productType;
    version.wSuiteMask = suiteMask;
    std::copy_n(csd.begin(), std::min<std::size_t>(csd.size(), 128), version.szCSDVersion);
    return version;
}

}  // namespace hp::sysinfo::fake
