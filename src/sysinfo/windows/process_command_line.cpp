/*
 * Reads another process's command line by following addresses through that process's memory, then
 * converting the UTF-16 text to UTF-8. Each step returns its own status at once, and the process
 * handle is closed on every path by the owning wrapper.
 */
#include "sysinfo/windows/process_command_line.h"

#include "platform/windows/wide_text.h"

#include <winternl.h>

#include <cerrno>
#include <cstddef>

namespace hp::sysinfo::windows_host {
namespace {

// The information class whose answer is PROCESS_BASIC_INFORMATION.
constexpr ULONG kProcessBasicInformation = 0;

// Owns an opened process handle and closes it when the scope ends; copying is deleted so one
// handle is never closed twice.
class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : handle_(handle) {}
    ~ProcessHandle() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Reads exactly `bytes` bytes at `address` of the other process.
int readRemote(HANDLE process, const void* address, void* target, std::size_t bytes) {
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, address, target, bytes, &read)) {
        return lastErrorStatus();
    }
    // A short read is a failure, so no field is ever used half-filled.
    return read == bytes ? 0 : ERROR_PARTIAL_COPY;
}

template <class Field>
int readField(HANDLE process, const void* base, std::size_t offset, Field& field) {
    // Reads sizeof field bytes at base plus offset in the other process.
    return readRemote(process, static_cast<const unsigned char*>(base) + offset, &field, sizeof field);
}

}  // namespace

// The block's address comes from the basic information query; the block
// points to the process parameters, which hold the command line's address and
// length. Each read is checked, as the other process may change or end meanwhile.
int readProcessCommandLine(sigar_t* sigar, sigar_pid_t pid, std::string& commandLine) {
    // A pid above MAXDWORD cannot name a Windows process, so it reads as missing before the
    // narrowing cast.
    if (pid > MAXDWORD) {
        return ESRCH;
    }
    ProcessHandle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid)));
    if (process.get() == nullptr) {
        return lastErrorStatus();
    }
    PROCESS_BASIC_INFORMATION basic{};
    const LONG status = queryInformationProcess(sigar, process.get(), kProcessBasicInformation, &basic,
                                                sizeof basic, nullptr);
    if (status < 0) {
        // A negative NTSTATUS is a failure, turned into the layer's status.
        return ntStatusToStatus(status);
    }
    if (basic.PebBaseAddress == nullptr) {
        // A process without a PEB address has nothing to read, and is reported like a partial
        // copy.
        return ERROR_PARTIAL_COPY;
    }
    PRTL_USER_PROCESS_PARAMETERS parameters = nullptr;
    if (const int failed = readField(process.get(), basic.PebBaseAddress, offsetof(PEB, ProcessParameters), parameters)) {
        return failed;
    }
    UNICODE_STRING text{};
    if (const int failed =
            readField(process.get(), parameters, offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), text)) {
        return failed;
    }
    // Length counts bytes: a Length of 22 gives 11 wide characters, and an odd count drops the
    // trailing byte.
    std::wstring wide(text.Length / sizeof(wchar_t), L'\0');
    // An empty command line skips the read and yields an empty string.
    if (!wide.empty()) {
        if (const int failed = readRemote(process.get(), text.Buffer, wide.data(), wide.size() * sizeof(wchar_t))) {
            return failed;
        }
    }
    // Assigned only after every read succeeded, so a failure leaves commandLine as it was.
    commandLine = platform::utf8Of(wide.data(), wide.size());
    return 0;
}

}  // namespace hp::sysinfo::windows_host
