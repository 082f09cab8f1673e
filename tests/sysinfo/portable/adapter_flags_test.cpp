#include "sysinfo/adapter_flags.h"

#include <gtest/gtest.h>

namespace {

using namespace hp::sysinfo;

constexpr unsigned kEthernet = 6;
constexpr unsigned kWireless = 71;
constexpr unsigned kDown = 2;
constexpr unsigned kUnknown = 4;
constexpr unsigned kNotPresent = 6;
constexpr unsigned kLowerLayerDown = 7;

struct FlagCase {
    unsigned ifType;
    unsigned operStatus;
    sigar_uint64_t flags;
};

TEST(AdapterFlags, UpRunningAndLoopbackFromTypeAndOperationalStatus) {
    const FlagCase cases[] = {
        {kEthernet, kOperStatusUp, SIGAR_IFF_UP | SIGAR_IFF_RUNNING},
        {kWireless, kOperStatusUp, SIGAR_IFF_UP | SIGAR_IFF_RUNNING},
        {kIfTypeSoftwareLoopback, kOperStatusUp, SIGAR_IFF_UP | SIGAR_IFF_RUNNING | SIGAR_IFF_LOOPBACK},
        {kIfTypeSoftwareLoopback, kDown, SIGAR_IFF_LOOPBACK},
        {kEthernet, kOperStatusDormant, SIGAR_IFF_UP},
        {kEthernet, kOperStatusTesting, SIGAR_IFF_UP},
        {kEthernet, kDown, 0},
        {kEthernet, kUnknown, 0},
        {kEthernet, kNotPresent, 0},
        {kEthernet, kLowerLayerDown, 0},
    };
    for (const FlagCase& c : cases) {
        EXPECT_EQ(adapterFlags(c.ifType, c.operStatus), c.flags) << c.ifType << "/" << c.operStatus;
    }
}

}  // namespace
