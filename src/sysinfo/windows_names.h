// The Windows version-query names and types the operating-system
// identification works with. Windows builds take them from <windows.h>; other
// builds declare the same layout themselves, so the identification stays
// plain code that tests run anywhere.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_NAMES_H
#define HOSTPROBE_SYSINFO_WINDOWS_NAMES_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WCHAR = char16_t;  // UTF-16 code unit, as on Windows

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using FARPROC = std::intptr_t (*)();

constexpr int SM_SERVERR2 = 89;
constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
#endif

static_assert(sizeof(OSVERSIONINFOEXW) == 284, "RtlGetVersion expects the 284-byte extended record");
static_assert(sizeof(WCHAR) == 2, "service-pack text is UTF-16");

#endif
