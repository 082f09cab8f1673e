#include "sysinfo/entry_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using hp::sysinfo::ChainedEntry;
using hp::sysinfo::walkEntryChain;

constexpr std::size_t kMinimum = 16;

// A buffer of `bytes` zero bytes with each given next-offset written at its record.
std::vector<unsigned char> chain(std::size_t bytes, const std::vector<std::pair<std::size_t, std::uint32_t>>& links) {
    std::vector<unsigned char> buffer(bytes, 0);
    for (const auto& [at, next] : links) {
        std::memcpy(buffer.data() + at, &next, sizeof next);
    }
    return buffer;
}

struct ChainCase {
    const char* what;
    std::vector<unsigned char> buffer;
    std::vector<std::pair<std::size_t, std::size_t>> entries;  // offset, bytes
};

TEST(WalkEntryChain, FollowsOffsetsAndStopsAtDamage) {
    const ChainCase cases[] = {
        {"one record", chain(24, {}), {{0, 24}}},
        {"three records", chain(80, {{0, 24}, {24, 32}}), {{0, 24}, {24, 32}, {56, 24}}},
        {"empty buffer", {}, {}},
        {"shorter than one record", chain(12, {}), {}},
        {"offset past the end", chain(48, {{0, 24}, {24, 64}}), {{0, 24}}},
        {"offset inside the fixed part", chain(48, {{0, 8}}), {}},
        {"unaligned records", chain(60, {{0, 18}, {18, 22}}), {{0, 18}, {18, 22}, {40, 20}}},
        {"last record cut short", chain(36, {{0, 24}}), {{0, 24}}},
        {"offset to exactly the end", chain(48, {{0, 24}, {24, 24}}), {{0, 24}, {24, 24}}},
    };
    for (const ChainCase& c : cases) {
        const auto entries = walkEntryChain(c.buffer.data(), c.buffer.size(), kMinimum);
        std::vector<std::pair<std::size_t, std::size_t>> found;
        for (const ChainedEntry& entry : entries) {
            found.emplace_back(entry.offset, entry.bytes);
        }
        EXPECT_EQ(found, c.entries) << c.what;
    }
}

TEST(WalkEntryChain, RefusesNoBufferAndAFixedPartWithoutRoomForTheOffset) {
    const auto buffer = chain(32, {});
    EXPECT_TRUE(walkEntryChain(nullptr, 32, kMinimum).empty());
    EXPECT_TRUE(walkEntryChain(buffer.data(), buffer.size(), 2).empty());
}

}  // namespace
