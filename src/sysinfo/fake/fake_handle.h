// The fake backend's handle and the guard every fake call runs under.
#ifndef HOSTPROBE_SYSINFO_FAKE_FAKE_HANDLE_H
#define HOSTPROBE_SYSINFO_FAKE_FAKE_HANDLE_H

#include "sysinfo/fake/fake_host.h"
#include "sysinfo/nt_library.h"
#include "sysinfo/sigar.h"

#include <mutex>

struct sigar_t {
    std::mutex mutex;
    hp::sysinfo::NtLibrary ntLibrary;
};

namespace hp::sysinfo::fake {

// Checks that the handle is open, then holds its mutex and counts the call for
// the whole of the call, as the real backends do.
class CallScope {
public:
    CallScope(sigar_t* handle, Call call);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    bool valid() const { return handle_ != nullptr; }

private:
    sigar_t* handle_ = nullptr;
};

template <class T>
Outcome<T> takeFrom(Script<T> HostScript::*script) {
    auto editor = FakeHost::instance().edit();
    return ((*editor).*script).take();
}

// Writes the record only on success.
template <class T>
int deliver(const Outcome<T>& outcome, T* out) {
    if (outcome.status == SIGAR_OK) {
        *out = outcome.value;
    }
    return outcome.status;
}

}  // namespace hp::sysinfo::fake

#endif
