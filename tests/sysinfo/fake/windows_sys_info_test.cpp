// The Windows operating-system identification over scripted version-query
// calls, on the scripted backend's handle.
#include "sysinfo/windows_sys_info.h"

#include "sysinfo/fake/fake_version_query.h"
#include "sysinfo/nt_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using hp::sysinfo::accessNtLibrary;
using hp::sysinfo::fillWindowsSysInfo;
using hp::sysinfo::useVersionQuery;
using hp::sysinfo::windowsSysInfoGet;
using hp::sysinfo::fake::FakeVersionQuery;
using hp::sysinfo::fake::windowsVersion;

// The suite mask the rows use for a Home Server. Only a mask exactly equal to it gives "Home
// Server"; with another bit added, the 5.2 server rows fall back to Server 2003.
constexpr WORD kHomeServer = 0x8000;

// An open handle whose version-query calls are `calls`.
class ScriptedHandle {
public:
    // The version-query fake must outlive this object; the tests declare it first, so it is
    // destroyed last.
    explicit ScriptedHandle(FakeVersionQuery& calls) {
        EXPECT_EQ(sigar_open(&handle_), SIGAR_OK);
        useVersionQuery(handle_, calls);
    }
    ~ScriptedHandle() { sigar_close(handle_); }
    ScriptedHandle(const ScriptedHandle&) = delete;
    ScriptedHandle& operator=(const ScriptedHandle&) = delete;
    sigar_t* get() const { return handle_; }

private:
    sigar_t* handle_ = nullptr;
};

// serverR2Metric is the value the fake returns for the SM_SERVERR2 query. metricCalls is how many
// times the code is expected to ask for it. patchLevel is the expected service-pack text.
struct VersionRow {
    const char* what;
    OSVERSIONINFOEXW version;
    int serverR2Metric;
    const char* productName;
    const char* shortName;
    const char* codeName;
    std::size_t metricCalls;
    std::string patchLevel;
};

// In the rows, product type 1 gives the workstation names, while 2 and 3 give the server names.
// Only 5.2 server and domain-controller rows consult the metric. Unknown versions leave all three
// names empty, even when the metric is nonzero.
TEST(WindowsSysInfo, EveryVersionRowGivesItsNamesAndTheRecordItsFields) {
    const VersionRow rows[] = {
        {"NT 4", windowsVersion(4, 0, 1381, 1), 0, "Windows NT", "NT", "", 0, ""},
        {"NT 4 any minor, a server", windowsVersion(4, 9, 1381, 3), 1, "Windows NT", "NT", "", 0, ""},
        {"2000", windowsVersion(5, 0, 2195, 3), 1, "Windows 2000", "2000", "", 0, ""},
        {"XP", windowsVersion(5, 1, 2600, 1, 0, u"Service Pack 3"), 0, "Windows XP", "XP", "Whistler", 0,
         "Service Pack 3"},
        {"5.1 ignores the product type", windowsVersion(5, 1, 2600, 3), 1, "Windows XP", "XP", "Whistler", 0, ""},
        {"XP Professional x64", windowsVersion(5, 2, 3790, 1, kHomeServer), 1, "Windows XP Professional",
         "XP Professional", "Whistler", 0, ""},
        {"home server: suite mask exactly 0x8000", windowsVersion(5, 2, 3790, 3, kHomeServer), 1,
         "Windows Home Server", "Home Server", "Whistler", 0, ""},
        {"0x8000 with another bit, R2", windowsVersion(5, 2, 3790, 3, kHomeServer | 0x0010), 1,
         "Windows Server 2003 R2", "Server 2003 R2", "Whistler", 1, ""},
        {"0x8000 with another bit, not R2", windowsVersion(5, 2, 3790, 3, kHomeServer | 0x0010), 0,
         "Windows Server 2003", "Server 2003", "Whistler", 1, ""},
        {"domain controller 2003", windowsVersion(5, 2, 3790, 2), 0, "Windows Server 2003", "Server 2003",
         "Whistler", 1, ""},
        {"5.3 is unknown", windowsVersion(5, 3, 1, 3), 1, "", "", "", 0, ""},
        {"Vista", windowsVersion(6, 0, 6002, 1), 0, "Windows Vista", "Vista", "Longhorn", 0, ""},
        {"Server 2008", windowsVersion(6, 0, 6002, 3), 1, "Windows Server 2008", "Server 2008", "Longhorn", 0, ""},
        {"7", windowsVersion(6, 1, 7601, 1), 0, "Windows 7", "7", "Vienna", 0, ""},
        {"2008 R2 domain controller", windowsVersion(6, 1, 7601, 2), 1, "Windows Server 2008 R2",
         "Server 2008 R2", "Vienna", 0, ""},
        {"8", windowsVersion(6, 2, 9200, 1), 0, "Windows 8", "8", "", 0, ""},
        {"Server 2012", windowsVersion(6, 2, 9200, 3), 1, "Windows Server 2012", "Server 2012", "", 0, ""},
        {"8.1", windowsVersion(6, 3, 9600, 1), 0, "Windows 8.1", "8.1", "", 0, ""},
        {"Server 2012 R2", windowsVersion(6, 3, 9600, 3), 1, "Windows Server 2012 R2", "Server 2012 R2", "", 0,
         ""},
        {"6.4 is unknown", windowsVersion(6, 4, 9841, 1), 0, "", "", "", 0, ""},
        {"10", windowsVersion(10, 0, 19045, 1), 0, "Windows 10", "10", "", 0, ""},
        {"every 10 server is 2016", windowsVersion(10, 7, 4294967295u, 3), 1, "Windows Server 2016",
         "Server 2016", "", 0, ""},
        {"11 is unknown", windowsVersion(11, 0, 1, 1), 1, "", "", "", 0, ""},
        {"3 is unknown", windowsVersion(3, 51, 1057, 1), 0, "", "", "", 0, ""},
        {"service pack of 128 units without a terminator", windowsVersion(10, 0, 1, 1, 0, std::u16string(128, u'S')),
         0, "Windows 10", "10", "", 0, std::string(128, 'S')},
    };
    for (const VersionRow& row : rows) {
        SCOPED_TRACE(row.what);
        FakeVersionQuery calls;
        const ScriptedHandle handle(calls);
        // Set after the handle is opened: the handle keeps a reference to calls, not a copy of
        // them.
        calls.reported = row.version;
        calls.serverR2Metric = row.serverR2Metric;

        sigar_sys_info_t record{};
        ASSERT_EQ(fillWindowsSysInfo(handle.get(), &record), SIGAR_OK);
        // 284 is sizeof(OSVERSIONINFOEXW), so the version call is handed the extended structure
        // size.
        EXPECT_EQ(calls.sizeOnEntry, 284u);
        // Every row expects either no SM_SERVERR2 query or exactly one; the 5.2 server rows take
        // the R2 name only when the metric is nonzero.
        EXPECT_EQ(calls.metricIndexes, std::vector<int>(row.metricCalls, SM_SERVERR2));
        EXPECT_STREQ(record.vendor_name, row.productName);
        EXPECT_STREQ(record.vendor_version, row.shortName);
        EXPECT_STREQ(record.vendor_code_name, row.codeName);
        // Unknown versions therefore get a description of "Microsoft " with a trailing space and
        // nothing after it.
        EXPECT_EQ(std::string(record.description), std::string("Microsoft ") + row.productName);
        // Built from the three numbers in order; 10.7.4294967295 shows the build number printed
        // over its full unsigned range.
        EXPECT_EQ(std::string(record.version), std::to_string(row.version.dwMajorVersion) + "." +
                                                   std::to_string(row.version.dwMinorVersion) + "." +
                                                   std::to_string(row.version.dwBuildNumber));
        EXPECT_STREQ(record.name, "Windows");
        EXPECT_STREQ(record.vendor, "Microsoft");
        EXPECT_STREQ(record.arch, "x64");
        EXPECT_STREQ(record.machine, "");
        // The 128-unit row fills the whole service-pack buffer with no terminator and still yields
        // exactly 128 characters.
        EXPECT_EQ(record.patch_level, row.patchLevel);
    }
}

TEST(WindowsSysInfo, LibraryIsLoadedOncePerHandleAndItsNamesResolvedInOrder) {
    FakeVersionQuery calls;
    const ScriptedHandle handle(calls);
    calls.reported = windowsVersion(10, 0, 19045, 1);
    sigar_sys_info_t first{}, second{};
    EXPECT_EQ(fillWindowsSysInfo(handle.get(), &first), SIGAR_OK);
    EXPECT_EQ(fillWindowsSysInfo(handle.get(), &second), SIGAR_OK);
    // The second fill reuses what the first fill loaded: one load and one pass of three lookups,
    // in this order.
    EXPECT_EQ(calls.loadedNames, std::vector<std::string>{"ntdll.dll"});
    EXPECT_EQ(calls.resolvedNames,
              (std::vector<std::string>{"NtQuerySystemInformation", "NtQueryInformationProcess", "RtlGetVersion"}));
    // RtlGetVersion itself is still called on every fill, and both results are byte-identical.
    EXPECT_EQ(calls.rtlCalls, 2u);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
}

struct FailureCase {
    const char* what;
    bool libraryLoads;
    std::set<std::string> missingNames;
    LONG rtlStatus;
    // Whether each of the three entries is expected to be resolved after the failure.
    bool systemInformation, processInformation, rtlGetVersion;  // entries found
};

TEST(WindowsSysInfo, WithoutAWorkingRtlGetVersionNothingIsWrittenAndNothingRetried) {
    const FailureCase cases[] = {
        {"library does not load", false, {}, 0, false, false, false},
        {"library lacks RtlGetVersion", true, {"RtlGetVersion"}, 0, true, true, false},
        {"RtlGetVersion fails", true, {}, -1073741823, true, true, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeVersionQuery calls;
        calls.libraryLoads = c.libraryLoads;
        calls.missingNames = c.missingNames;
        calls.rtlStatus = c.rtlStatus;
        calls.reported = windowsVersion(10, 0, 19045, 1);
        const ScriptedHandle handle(calls);

        sigar_sys_info_t untouched;
        std::memset(&untouched, 0, sizeof untouched);
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Both attempts return SIGAR_ENOTIMPL, and the all-zero record shows nothing was
            // written.
            EXPECT_EQ(fillWindowsSysInfo(handle.get(), &untouched), SIGAR_ENOTIMPL);
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&untouched), sizeof untouched),
                  std::string(sizeof untouched, '\0'));
        // The single load attempt is shared by both fills and by the windowsSysInfoGet call below.
        EXPECT_EQ(calls.loadedNames.size(), 1u) << "a failed load is not tried again";

        sigar_sys_info_t stale;
        // Filled with 'x' so the check can show windowsSysInfoGet zeroing the whole record while
        // still returning SIGAR_OK.
        std::memset(&stale, 'x', sizeof stale);
        EXPECT_EQ(windowsSysInfoGet(handle.get(), &stale), SIGAR_OK);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stale), sizeof stale),
                  std::string(sizeof stale, '\0'));

        const auto access = accessNtLibrary(handle.get());
        // The table shows which lookups happened: none when the library fails to load, and the
        // other two when only RtlGetVersion is missing.
        EXPECT_EQ(access.table().ntQuerySystemInformation != nullptr, c.systemInformation);
        EXPECT_EQ(access.table().ntQueryInformationProcess != nullptr, c.processInformation);
        EXPECT_EQ(access.table().rtlGetVersion != nullptr, c.rtlGetVersion);
    }
}

TEST(WindowsSysInfo, AMissingNameLeavesOnlyItsOwnEntryEmpty) {
    FakeVersionQuery calls;
    const ScriptedHandle handle(calls);
    calls.missingNames = {"NtQueryInformationProcess"};
    calls.reported = windowsVersion(6, 1, 7601, 1);
    sigar_sys_info_t record{};
    EXPECT_EQ(fillWindowsSysInfo(handle.get(), &record), SIGAR_OK);
    EXPECT_STREQ(record.vendor_name, "Windows 7");
    const auto access = accessNtLibrary(handle.get());
    EXPECT_NE(access.table().ntQuerySystemInformation, nullptr);
    // Only the missing name's entry is null; the rest of the table, and the version fill, work as
    // usual.
    EXPECT_EQ(access.table().ntQueryInformationProcess, nullptr);
    EXPECT_NE(access.table().rtlGetVersion, nullptr);
}

}  // namespace
