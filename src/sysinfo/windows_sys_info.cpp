#include "sysinfo/windows_sys_info.h"

#include "sysinfo/fixed_text.h"
#include "sysinfo/nt_library.h"

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cuchar>
#include <cwchar>
#include <string>

namespace hp::sysinfo {
namespace {

constexpr WORD kHomeServerSuite = 0x8000;
constexpr const char* kVendor = "Microsoft";

bool isWorkstation(const OSVERSIONINFOEXW& version) { return version.wProductType == VER_NT_WORKSTATION; }

WindowsProduct windows5(const OSVERSIONINFOEXW& version, const std::function<bool()>& isServerR2) {
    switch (version.dwMinorVersion) {
    case 0:
        return {"Windows 2000", "2000", nullptr};
    case 1:
        return {"Windows XP", "XP", "Whistler"};
    case 2:
        if (isWorkstation(version)) {
            return {"Windows XP Professional", "XP Professional", "Whistler"};
        }
        if (version.wSuiteMask == kHomeServerSuite) {
            return {"Windows Home Server", "Home Server", "Whistler"};
        }
        if (isServerR2()) {
            return {"Windows Server 2003 R2", "Server 2003 R2", "Whistler"};
        }
        return {"Windows Server 2003", "Server 2003", "Whistler"};
    default:
        return {};
    }
}

WindowsProduct windows6(const OSVERSIONINFOEXW& version) {
    const bool workstation = isWorkstation(version);
    switch (version.dwMinorVersion) {
    case 0:
        return workstation ? WindowsProduct{"Windows Vista", "Vista", "Longhorn"}
                           : WindowsProduct{"Windows Server 2008", "Server 2008", "Longhorn"};
    case 1:
        return workstation ? WindowsProduct{"Windows 7", "7", "Vienna"}
                           : WindowsProduct{"Windows Server 2008 R2", "Server 2008 R2", "Vienna"};
    case 2:
        return workstation ? WindowsProduct{"Windows 8", "8", nullptr}
                           : WindowsProduct{"Windows Server 2012", "Server 2012", nullptr};
    case 3:
        return workstation ? WindowsProduct{"Windows 8.1", "8.1", nullptr}
                           : WindowsProduct{"Windows Server 2012 R2", "Server 2012 R2", nullptr};
    default:
        return {};
    }
}

// The service-pack text in the process's locale, one character at a time, so
// a character that does not fit in the field is left out whole rather than
// split; a character the locale cannot represent ends the text.
void copyServicePack(char (&field)[SIGAR_NAME_LEN], const WCHAR (&text)[128]) {
    std::mbstate_t state{};
    std::size_t used = 0;
    char piece[MB_LEN_MAX];
    for (const WCHAR unit : text) {
        if (unit == 0) {
            break;
        }
        const std::size_t length = std::c16rtomb(piece, static_cast<char16_t>(unit), &state);
        if (length == static_cast<std::size_t>(-1) || used + length > sizeof field - 1) {
            break;
        }
        std::memcpy(field + used, piece, length);
        used += length;
    }
    field[used] = '\0';
}

// The order matters: the description is made from the vendor and product
// name already written.
void writeRecord(const OSVERSIONINFOEXW& version, const WindowsProduct& product, sigar_sys_info_t* record) {
    copyText(record->name, "Windows");
    copyText(record->vendor, kVendor);
    copyText(record->vendor_name, product.name);
    copyText(record->vendor_version, product.shortName);
    if (product.codeName != nullptr) {
        copyText(record->vendor_code_name, product.codeName);
    }
    copyText(record->arch, "x64");
    std::snprintf(record->version, sizeof record->version, "%u.%u.%u", static_cast<unsigned>(version.dwMajorVersion),
                  static_cast<unsigned>(version.dwMinorVersion), static_cast<unsigned>(version.dwBuildNumber));
    copyServicePack(record->patch_level, version.szCSDVersion);
    copyText(record->description, std::string(record->vendor) + " " + record->vendor_name);
}

}  // namespace

WindowsProduct windowsProductOf(const OSVERSIONINFOEXW& version, const std::function<bool()>& isServerR2) {
    switch (version.dwMajorVersion) {
    case 4:
        return {"Windows NT", "NT", nullptr};
    case 5:
        return windows5(version, isServerR2);
    case 6:
        return windows6(version);
    case 10:
        return isWorkstation(version) ? WindowsProduct{"Windows 10", "10", nullptr}
                                      : WindowsProduct{"Windows Server 2016", "Server 2016", nullptr};
    default:
        return {};
    }
}

int fillWindowsSysInfo(sigar_t* handle, sigar_sys_info_t* record) {
    if (handle == nullptr || record == nullptr) {
        return EINVAL;
    }
    NtLibraryAccess access = accessNtLibrary(handle);
    NtLibrary& table = access.table();
    ensureLoaded(table);
    if (table.rtlGetVersion == nullptr) {
        return SIGAR_ENOTIMPL;
    }
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (table.calls->rtlGetVersion(table.rtlGetVersion, &version) != 0) {
        return SIGAR_ENOTIMPL;
    }
    VersionQuery& calls = *table.calls;
    const WindowsProduct product =
        windowsProductOf(version, [&calls] { return calls.systemMetrics(SM_SERVERR2) != 0; });
    writeRecord(version, product, record);
    return SIGAR_OK;
}

int windowsSysInfoGet(sigar_t* handle, sigar_sys_info_t* record) {
    if (handle == nullptr || record == nullptr) {
        return EINVAL;
    }
    *record = sigar_sys_info_t{};
    fillWindowsSysInfo(handle, record);
    return SIGAR_OK;
}

}  // namespace hp::sysinfo
