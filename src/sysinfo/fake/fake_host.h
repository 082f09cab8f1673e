// Scripted host for tests: the sigar_* functions of the fake backend answer
// from one process-wide FakeHost. A test scripts values and statuses per call,
// then reads the call counters and the most threads seen inside the layer.
//
//   {
//       auto script = hp::sysinfo::fake::FakeHost::instance().edit();
//       script->mem.always(memoryOf(16ull << 30, 6ull << 30));
//       script->swap.always(sigar_swap_t{});
//       script->procList.nextFail(EACCES);            // first list query fails
//       script->process(42).state.always(procState("kworker", 'D'));
//   }   // release the editor before calling the layer
//
// Every answer obeys the layer's contract: out records are written only on
// success, list and argument records are left released on failure, destroys
// are idempotent. sigar_cpu_perc_calculate and sigar_net_address_to_string are
// not scripted: both backends share their real implementations.
#ifndef HOSTPROBE_SYSINFO_FAKE_FAKE_HOST_H
#define HOSTPROBE_SYSINFO_FAKE_FAKE_HOST_H

#include "sysinfo/sigar.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace hp::sysinfo::fake {

enum class Call : std::size_t {
    Open,
    Close,
    CpuInfoListGet,
    CpuInfoListDestroy,
    CpuGet,
    MemGet,
    SwapGet,
    SysInfoGet,
    NetInfoGet,
    FileSystemListGet,
    FileSystemListDestroy,
    FileSystemPing,
    FileSystemUsageGet,
    NetInterfaceListGet,
    NetInterfaceListDestroy,
    NetInterfaceConfigGet,
    NetInterfaceStatGet,
    ProcListGet,
    ProcListDestroy,
    ProcStateGet,
    ProcArgsGet,
    ProcArgsDestroy,
    ProcCpuGet,
    ProcMemGet,
    Count
};

template <class T>
struct Outcome {
    int status;
    T value;
};

// Answers of one query: queued one-shot outcomes first, then the standing
// outcome for every later call.
template <class T>
class Script {
public:
    Script() : standing_{SIGAR_OK, T{}} {}
    explicit Script(T value) : standing_{SIGAR_OK, std::move(value)} {}

    void always(T value) { replaceStanding({SIGAR_OK, std::move(value)}); }
    void alwaysFail(int status) { replaceStanding({status, T{}}); }
    void next(T value) { queued_.push_back({SIGAR_OK, std::move(value)}); }
    void nextFail(int status) { queued_.push_back({status, T{}}); }

    Outcome<T> take() {
        if (queued_.empty()) {
            return standing_;
        }
        Outcome<T> first = std::move(queued_.front());
        queued_.pop_front();
        return first;
    }

private:
    void replaceStanding(Outcome<T> outcome) {
        queued_.clear();
        standing_ = std::move(outcome);
    }

    std::deque<Outcome<T>> queued_;
    Outcome<T> standing_;
};

struct NoValue {};
using StatusScript = Script<NoValue>;

struct FakeProcess {
    sigar_pid_t pid = 0;
    Script<sigar_proc_state_t> state;
    Script<std::vector<std::string>> args;
    Script<sigar_proc_cpu_t> cpu;
    Script<sigar_proc_mem_t> mem;
};

struct FakeFileSystem {
    sigar_file_system_t entry{};
    StatusScript ping;
    Script<sigar_file_system_usage_t> usage;
};

struct FakeInterface {
    std::string name;
    Script<sigar_net_interface_config_t> config;  // its name field is always the interface's
    Script<sigar_net_interface_stat_t> stat;
};

// Everything the fake answers. Lists come out in the order entries were added;
// references to entries stay valid while entries are added (not removed).
// An unknown pid answers ESRCH, an unknown interface ENODEV, an unknown
// directory ENOENT.
struct HostScript {
    StatusScript open;
    Script<std::vector<sigar_cpu_info_t>> cpuInfoList;
    Script<sigar_cpu_t> cpu;
    Script<sigar_mem_t> mem;
    Script<sigar_swap_t> swap;
    Script<sigar_sys_info_t> sysInfo;
    Script<sigar_net_info_t> netInfo;
    StatusScript fileSystemList;
    StatusScript netInterfaceList;
    StatusScript procList;
    std::deque<FakeFileSystem> fileSystems;
    std::deque<FakeInterface> interfaces;
    std::deque<FakeProcess> processes;

    // Find-or-add by key; a new process answers state ("", 'S') and zeros.
    FakeProcess& process(sigar_pid_t pid);
    FakeFileSystem& fileSystem(const std::string& dirName);
    FakeInterface& interface(const std::string& name);
    void removeProcess(sigar_pid_t pid);
    void removeFileSystem(const std::string& dirName);
    void removeInterface(const std::string& name);

    FakeProcess* findProcess(sigar_pid_t pid);
    FakeFileSystem* findFileSystem(const char* dirName);
    FakeInterface* findInterface(const char* name);
};

class FakeHost {
public:
    // Holds the script lock; the layer's calls wait while an editor lives, so a
    // thread must not call the layer while it holds one.
    class Editor {
    public:
        Editor(std::mutex& mutex, HostScript& script) : lock_(mutex), script_(&script) {}
        HostScript* operator->() const { return script_; }
        HostScript& operator*() const { return *script_; }

    private:
        std::unique_lock<std::mutex> lock_;
        HostScript* script_;
    };

    static FakeHost& instance();

    Editor edit();
    // A fresh script (everything succeeds with zeros and empty lists), zero
    // counters, no call delay. Open handles stay open.
    void reset();

    unsigned long calls(Call call) const;
    // Most threads seen inside the layer's handle-locked section at once.
    unsigned maxThreadsInside() const;
    unsigned openHandles() const;
    // Calls made with a null or closed handle.
    unsigned long misuses() const;
    // Each call then stays this long inside the locked section, which widens
    // the window in which overlapping calls would be seen.
    void setCallDelay(std::chrono::microseconds delay);

    // Used by the fake backend itself.
    bool isOpen(const sigar_t* handle);
    void registerHandle(sigar_t* handle);
    void unregisterHandle(sigar_t* handle);
    void countMisuse();
    void enter(Call call);
    void leave();

private:
    FakeHost() = default;

    mutable std::mutex scriptMutex_;
    HostScript script_;
    std::set<const sigar_t*> handles_;
    std::atomic<unsigned long> calls_[static_cast<std::size_t>(Call::Count)]{};
    std::atomic<unsigned> inside_{0};
    std::atomic<unsigned> maxInside_{0};
    std::atomic<unsigned long> misuses_{0};
    std::atomic<long long> delayMicros_{0};
};

// Record builders for scripts.
sigar_proc_state_t procState(const std::string& name, char state);
sigar_mem_t memoryOf(sigar_uint64_t total, sigar_uint64_t actualUsed);
sigar_swap_t swapOf(sigar_uint64_t total, sigar_uint64_t used);
sigar_cpu_info_t cpuInfo(const std::string& vendor, const std::string& model, int mhz);
sigar_file_system_t fileSystemEntry(const std::string& dirName, int type);
sigar_file_system_usage_t usageKiB(sigar_uint64_t total, sigar_uint64_t free);
sigar_net_address_t ipv4(const std::string& dotted);  // UNSPEC when not dotted IPv4
sigar_net_interface_config_t interfaceConfig(sigar_uint64_t flags, const std::string& address,
                                             const std::string& netmask);
sigar_sys_info_t sysInfo(const std::string& arch, const std::string& name, const std::string& version,
                         const std::string& description, const std::string& vendor,
                         const std::string& vendorVersion);
sigar_net_info_t hostName(const std::string& name);

}  // namespace hp::sysinfo::fake

#endif
