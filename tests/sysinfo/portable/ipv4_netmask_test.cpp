#include "sysinfo/ipv4_netmask.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using hp::sysinfo::netmaskOfPrefix;
using Bytes = std::array<unsigned char, 4>;

// The mask's bytes in memory order, which is network order.
Bytes bytesOf(std::uint32_t mask) {
    Bytes bytes{};
    std::memcpy(bytes.data(), &mask, bytes.size());
    return bytes;
}

TEST(NetmaskOfPrefix, LeadingOneBitsInNetworkOrder) {
    const std::pair<unsigned, Bytes> cases[] = {
        {0, {0, 0, 0, 0}},         {1, {128, 0, 0, 0}},       {8, {255, 0, 0, 0}},
        {12, {255, 240, 0, 0}},    {20, {255, 255, 240, 0}},  {24, {255, 255, 255, 0}},
        {31, {255, 255, 255, 254}}, {32, {255, 255, 255, 255}},
    };
    for (const auto& [prefix, bytes] : cases) {
        const auto mask = netmaskOfPrefix(prefix);
        ASSERT_TRUE(mask.has_value()) << prefix;
        EXPECT_EQ(bytesOf(*mask), bytes) << "/" << prefix;
    }
}

TEST(NetmaskOfPrefix, NoMaskBeyondThirtyTwoBits) {
    for (const unsigned prefix : {33u, 64u, 128u, 255u}) {
        EXPECT_FALSE(netmaskOfPrefix(prefix).has_value()) << prefix;
    }
}

}  // namespace
