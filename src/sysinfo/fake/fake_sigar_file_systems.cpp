// Fake backend: file-system list, ping and usage.
#include "sysinfo/fake/fake_handle.h"
#include "sysinfo/record_lists.h"

#include <cerrno>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::fake;

namespace {

Outcome<std::vector<sigar_file_system_t>> takeFileSystemList() {
    auto script = FakeHost::instance().edit();
    const int status = script->fileSystemList.take().status;
    std::vector<sigar_file_system_t> entries;
    if (status == SIGAR_OK) {
        for (const FakeFileSystem& fs : script->fileSystems) {
            entries.push_back(fs.entry);
        }
    }
    return {status, entries};
}

}  // namespace

extern "C" {

int sigar_file_system_list_get(sigar_t* sigar, sigar_file_system_list_t* list) {
    CallScope scope(sigar, Call::FileSystemListGet);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    const auto outcome = takeFileSystemList();
    if (outcome.status != SIGAR_OK) {
        markReleased(list);
        return outcome.status;
    }
    return fillList(list, outcome.value);
}

int sigar_file_system_list_destroy(sigar_t* sigar, sigar_file_system_list_t* list) {
    CallScope scope(sigar, Call::FileSystemListDestroy);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    releaseList(list);
    return SIGAR_OK;
}

int sigar_file_system_ping(sigar_t* sigar, sigar_file_system_t* fs) {
    CallScope scope(sigar, Call::FileSystemPing);
    if (!scope.valid() || fs == nullptr) {
        return EINVAL;
    }
    auto script = FakeHost::instance().edit();
    FakeFileSystem* known = script->findFileSystem(fs->dir_name);
    return known == nullptr ? ENOENT : known->ping.take().status;
}

int sigar_file_system_usage_get(sigar_t* sigar, const char* dir_name,
                                sigar_file_system_usage_t* usage) {
    CallScope scope(sigar, Call::FileSystemUsageGet);
    if (!scope.valid() || dir_name == nullptr || usage == nullptr) {
        return EINVAL;
    }
    auto script = FakeHost::instance().edit();
    FakeFileSystem* known = script->findFileSystem(dir_name);
    return known == nullptr ? ENOENT : deliver(known->usage.take(), usage);
}

}  // extern "C"
