#include "sysinfo/fake/fake_host.h"

#include "sysinfo/file_system_types.h"
#include "sysinfo/fixed_text.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cstring>
#include <thread>

namespace hp::sysinfo::fake {
namespace {

template <class Item, class Key>
Item* findBy(std::deque<Item>& items, const Key& matches) {
    auto found = std::find_if(items.begin(), items.end(), matches);
    return found == items.end() ? nullptr : &*found;
}

template <class Item, class Key>
void removeBy(std::deque<Item>& items, const Key& matches) {
    items.erase(std::remove_if(items.begin(), items.end(), matches), items.end());
}

}  // namespace

FakeProcess* HostScript::findProcess(sigar_pid_t pid) {
    return findBy(processes, [pid](const FakeProcess& p) { return p.pid == pid; });
}

FakeFileSystem* HostScript::findFileSystem(const char* dirName) {
    return findBy(fileSystems, [dirName](const FakeFileSystem& fs) {
        return std::strcmp(fs.entry.dir_name, dirName) == 0;
    });
}

FakeInterface* HostScript::findInterface(const char* name) {
    return findBy(interfaces, [name](const FakeInterface& i) { return i.name == name; });
}

FakeProcess& HostScript::process(sigar_pid_t pid) {
    if (FakeProcess* known = findProcess(pid)) {
        return *known;
    }
    FakeProcess added;
    added.pid = pid;
    added.state.always(procState("", 'S'));
    processes.push_back(std::move(added));
    return processes.back();
}

FakeFileSystem& HostScript::fileSystem(const std::string& dirName) {
    if (FakeFileSystem* known = findFileSystem(dirName.c_str())) {
        return *known;
    }
    FakeFileSystem added;
    added.entry = fileSystemEntry(dirName, SIGAR_FSTYPE_LOCAL_DISK);
    fileSystems.push_back(std::move(added));
    return fileSystems.back();
}

FakeInterface& HostScript::interface(const std::string& name) {
    if (FakeInterface* known = findInterface(name.c_str())) {
        return *known;
    }
    FakeInterface added;
    added.name = name;
    interfaces.push_back(std::move(added));
    return interfaces.back();
}

void HostScript::removeProcess(sigar_pid_t pid) {
    removeBy(processes, [pid](const FakeProcess& p) { return p.pid == pid; });
}

void HostScript::removeInterface(const std::string& name) {
    removeBy(interfaces, [&name](const FakeInterface& i) { return i.name == name; });
}

void HostScript::removeFileSystem(const std::string& dirName) {
    fileSystems.erase(std::remove_if(fileSystems.begin(), fileSystems.end(),
                                     [&dirName](const FakeFileSystem& fs) { return dirName == fs.entry.dir_name; }),
                      fileSystems.end());
}

FakeHost& FakeHost::instance() {
    static FakeHost host;
    return host;
}

FakeHost::Editor FakeHost::edit() { return Editor(scriptMutex_, script_); }

void FakeHost::reset() {
    {
        std::lock_guard<std::mutex> lock(scriptMutex_);
        script_ = HostScript{};
    }
    for (auto& counter : calls_) {
        counter = 0;
    }
    maxInside_ = 0;
    misuses_ = 0;
    delayMicros_ = 0;
}

unsigned long FakeHost::calls(Call call) const { return calls_[static_cast<std::size_t>(call)]; }

unsigned FakeHost::maxThreadsInside() const { return maxInside_; }

unsigned FakeHost::openHandles() const {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return static_cast<unsigned>(handles_.size());
}

unsigned long FakeHost::misuses() const { return misuses_; }

void FakeHost::setCallDelay(std::chrono::microseconds delay) { delayMicros_ = delay.count(); }

bool FakeHost::isOpen(const sigar_t* handle) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return handles_.count(handle) != 0;
}

void FakeHost::registerHandle(sigar_t* handle) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    handles_.insert(handle);
}

void FakeHost::unregisterHandle(sigar_t* handle) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    handles_.erase(handle);
}

void FakeHost::countMisuse() { ++misuses_; }

void FakeHost::enter(Call call) {
    ++calls_[static_cast<std::size_t>(call)];
    const unsigned now = ++inside_;
    unsigned seen = maxInside_;
    while (now > seen && !maxInside_.compare_exchange_weak(seen, now)) {
    }
    const long long delay = delayMicros_;
    if (delay > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    }
}

void FakeHost::leave() { --inside_; }

sigar_proc_state_t procState(const std::string& name, char state) {
    sigar_proc_state_t record{};
    copyText(record.name, name);
    record.state = state;
    return record;
}

sigar_mem_t memoryOf(sigar_uint64_t total, sigar_uint64_t actualUsed) {
    sigar_mem_t record{};
    record.total = total;
    record.actual_used = actualUsed;
    record.actual_free = total - actualUsed;
    record.used = actualUsed;
    record.free = total - actualUsed;
    record.used_percent = total == 0 ? 0.0 : static_cast<double>(actualUsed) * 100.0 / static_cast<double>(total);
    return record;
}

sigar_swap_t swapOf(sigar_uint64_t total, sigar_uint64_t used) {
    return sigar_swap_t{total, used, total - used};
}

sigar_cpu_info_t cpuInfo(const std::string& vendor, const std::string& model, int mhz) {
    sigar_cpu_info_t record{};
    copyText(record.vendor, vendor);
    copyText(record.model, model);
    record.mhz = mhz;
    return record;
}

sigar_file_system_t fileSystemEntry(const std::string& dirName, int type) {
    sigar_file_system_t record{};
    copyText(record.dir_name, dirName);
    copyText(record.type_name, fileSystemTypeName(type));
    record.type = type;
    return record;
}

sigar_file_system_usage_t usageKiB(sigar_uint64_t total, sigar_uint64_t free) {
    sigar_file_system_usage_t record{};
    record.total = total;
    record.free = free;
    record.avail = free;
    record.used = total - free;
    record.use_percent = total == 0 ? 0.0 : static_cast<double>(record.used) * 100.0 / static_cast<double>(total);
    return record;
}

sigar_net_address_t ipv4(const std::string& dotted) {
    sigar_net_address_t address{};
    if (inet_pton(AF_INET, dotted.c_str(), &address.addr.in) == 1) {
        address.family = SIGAR_AF_INET;
    }
    return address;
}

sigar_net_interface_config_t interfaceConfig(sigar_uint64_t flags, const std::string& address,
                                             const std::string& netmask) {
    sigar_net_interface_config_t config{};
    config.flags = flags;
    config.address = ipv4(address);
    config.netmask = ipv4(netmask);
    return config;
}

sigar_sys_info_t sysInfo(const std::string& arch, const std::string& name, const std::string& version,
                         const std::string& description, const std::string& vendor,
                         const std::string& vendorVersion) {
    sigar_sys_info_t info{};
    copyText(info.arch, arch);
    copyText(info.name, name);
    copyText(info.version, version);
    copyText(info.description, description);
    copyText(info.vendor, vendor);
    copyText(info.vendor_version, vendorVersion);
    return info;
}

sigar_net_info_t hostName(const std::string& name) {
    sigar_net_info_t info{};
    copyText(info.host_name, name);
    return info;
}

}  // namespace hp::sysinfo::fake
