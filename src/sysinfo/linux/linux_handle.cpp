// Handle life cycle of the Linux backend.
#include "sysinfo/linux/linux_handle.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <libproc2/meminfo.h>
#include <libproc2/stat.h>

#include <cerrno>
#include <new>

namespace hp::sysinfo::linux_host {
namespace {

// Scales used by clockNs (seconds to ns) and bootEpochMs (ns to ms).
constexpr std::uint64_t kNsPerSecond = 1000000000ull;
constexpr std::uint64_t kNsPerMs = 1000000ull;

// Process queries need /proc; ENOENT when it is not mounted.
int openProcDirectory(sigar_t* sigar) {
    sigar->procDir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sigar->procDir < 0) {
        return errno;
    }
    // Opening self/stat through the new descriptor checks that per-process files can be read below
    // it before any query relies on it. The probe descriptor is closed straight away.
    const int fd = openat(sigar->procDir, "self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

// Each resource is checked on its own, so this also tidies a handle left half-built by a failed
// initialise. Descriptors go back to -1.
void releaseResources(sigar_t* sigar) {
    if (sigar->cpuTimes != nullptr) {
        procps_stat_unref(&sigar->cpuTimes);
    }
    if (sigar->memory != nullptr) {
        procps_meminfo_unref(&sigar->memory);
    }
    if (sigar->netSocket >= 0) {
        close(sigar->netSocket);
        sigar->netSocket = -1;
    }
    if (sigar->procDir >= 0) {
        close(sigar->procDir);
        sigar->procDir = -1;
    }
}

// libproc2 reports failures as negative errno values.
int statusOfLibproc(int result) { return result < 0 ? -result : 0; }

int initialise(sigar_t* sigar) {
    if (const int status = openProcDirectory(sigar)) {
        return status;
    }
    if (const int status = statusOfLibproc(procps_stat_new(&sigar->cpuTimes))) {
        return status;
    }
    if (const int status = statusOfLibproc(procps_meminfo_new(&sigar->memory))) {
        return status;
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, and a zero or negative tick rate would break the division in
    // ticksToMs.
    if (ticks <= 0 || page <= 0) {
        return EINVAL;
    }
    sigar->ticksPerSecond = ticks;
    sigar->pageSize = page;
    return 0;
}

}  // namespace

std::uint64_t clockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

// /proc/stat's btime has whole seconds only; the realtime reads around the
// boot-time read halve the skew.
std::uint64_t bootEpochMs(const sigar_t* sigar) {
    const std::uint64_t before = sigar->readClockNs(CLOCK_REALTIME);
    const std::uint64_t sinceBoot = sigar->readClockNs(CLOCK_BOOTTIME);
    const std::uint64_t after = sigar->readClockNs(CLOCK_REALTIME);
    // The midpoint of the two realtime reads pairs with the boottime read taken between them.
    const std::uint64_t now = before + (after - before) / 2;
    // Adding half a millisecond rounds to nearest: a difference of 5000600000 ns becomes
    // 5001100000, giving 5001 ms.
    return (now - sinceBoot + kNsPerMs / 2) / kNsPerMs;
}

std::uint64_t ticksToMs(const sigar_t* sigar, std::uint64_t ticks) {
    // Multiplying before dividing keeps fractions of a second: 250 ticks at 100 per second give
    // 250000 / 100 = 2500 ms.
    return ticks * 1000u / static_cast<std::uint64_t>(sigar->ticksPerSecond);
}

}  // namespace hp::sysinfo::linux_host

namespace hp::sysinfo {

NtLibraryAccess accessNtLibrary(sigar_t* handle) { return NtLibraryAccess(handle->mutex, handle->ntLibrary); }

}  // namespace hp::sysinfo

using namespace hp::sysinfo::linux_host;

// *out is cleared before anything can fail, so a failed open never leaves a stale pointer. A
// failed initialise has its partial resources released before the handle is deleted.
extern "C" int sigar_open(sigar_t** out) {
    if (out == nullptr) {
        return EINVAL;
    }
    *out = nullptr;
    auto* sigar = new (std::nothrow) sigar_t;
    if (sigar == nullptr) {
        return ENOMEM;
    }
    if (const int status = initialise(sigar)) {
        releaseResources(sigar);
        delete sigar;
        return status;
    }
    *out = sigar;
    return SIGAR_OK;
}

extern "C" int sigar_close(sigar_t* sigar) {
    if (sigar == nullptr) {
        return EINVAL;
    }
    // Takes no lock, because the mutex is destroyed with the handle.
    releaseResources(sigar);
    delete sigar;
    return SIGAR_OK;
}
