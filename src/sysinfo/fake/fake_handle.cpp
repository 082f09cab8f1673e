#include "sysinfo/fake/fake_handle.h"

namespace hp::sysinfo::fake {

CallScope::CallScope(sigar_t* handle, Call call) {
    FakeHost& host = FakeHost::instance();
    if (handle == nullptr || !host.isOpen(handle)) {
        host.countMisuse();
        return;
    }
    handle->mutex.lock();
    handle_ = handle;
    host.enter(call);
}

CallScope::~CallScope() {
    if (handle_ != nullptr) {
        FakeHost::instance().leave();
        handle_->mutex.unlock();
    }
}

}  // namespace hp::sysinfo::fake

namespace hp::sysinfo {

NtLibraryAccess accessNtLibrary(sigar_t* handle) { return NtLibraryAccess(handle->mutex, handle->ntLibrary); }

}  // namespace hp::sysinfo
