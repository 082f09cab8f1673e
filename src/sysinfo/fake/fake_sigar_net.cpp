// Fake backend: network interfaces.
#include "sysinfo/fake/fake_handle.h"
#include "sysinfo/fixed_text.h"
#include "sysinfo/record_lists.h"

#include <cerrno>
#include <string>
#include <vector>

using namespace hp::sysinfo;
using namespace hp::sysinfo::fake;

namespace {

Outcome<std::vector<std::string>> takeInterfaceList() {
    auto script = FakeHost::instance().edit();
    const int status = script->netInterfaceList.take().status;
    std::vector<std::string> names;
    if (status == SIGAR_OK) {
        for (const FakeInterface& link : script->interfaces) {
            names.push_back(link.name);
        }
    }
    return {status, names};
}

}  // namespace

extern "C" {

int sigar_net_interface_list_get(sigar_t* sigar, sigar_net_interface_list_t* list) {
    CallScope scope(sigar, Call::NetInterfaceListGet);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    const auto outcome = takeInterfaceList();
    if (outcome.status != SIGAR_OK) {
        markReleased(list);
        return outcome.status;
    }
    return fillList(list, outcome.value);
}

int sigar_net_interface_list_destroy(sigar_t* sigar, sigar_net_interface_list_t* list) {
    CallScope scope(sigar, Call::NetInterfaceListDestroy);
    if (!scope.valid() || list == nullptr) {
        return EINVAL;
    }
    releaseList(list);
    return SIGAR_OK;
}

int sigar_net_interface_config_get(sigar_t* sigar, const char* name,
                                   sigar_net_interface_config_t* config) {
    CallScope scope(sigar, Call::NetInterfaceConfigGet);
    if (!scope.valid() || name == nullptr || config == nullptr) {
        return EINVAL;
    }
    auto script = FakeHost::instance().edit();
    FakeInterface* known = script->findInterface(name);
    if (known == nullptr) {
        return ENODEV;
    }
    auto outcome = known->config.take();
    copyText(outcome.value.name, known->name);
    return deliver(outcome, config);
}

int sigar_net_interface_stat_get(sigar_t* sigar, const char* name,
                                 sigar_net_interface_stat_t* stat) {
    CallScope scope(sigar, Call::NetInterfaceStatGet);
    if (!scope.valid() || name == nullptr || stat == nullptr) {
        return EINVAL;
    }
    auto script = FakeHost::instance().edit();
    FakeInterface* known = script->findInterface(name);
    return known == nullptr ? ENODEV : deliver(known->stat.take(), stat);
}

}  // extern "C"
