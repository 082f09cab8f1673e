#include "sysinfo/entry_chain.h"

#include <cstdint>
#include <cstring>

namespace hp::sysinfo {

std::vector<ChainedEntry> walkEntryChain(const unsigned char* buffer, std::size_t bytes,
                                         std::size_t minimumEntryBytes) {
    std::vector<ChainedEntry> entries;
    if (buffer == nullptr || minimumEntryBytes < sizeof(std::uint32_t)) {
        return entries;
    }
    std::size_t offset = 0;
    while (bytes - offset >= minimumEntryBytes) {
        std::uint32_t next = 0;
        std::memcpy(&next, buffer + offset, sizeof next);
        if (next == 0) {
            entries.push_back({offset, bytes - offset});
            break;
        }
        // A record ends where the next begins; one shorter than its fixed part is damage.
        if (next < minimumEntryBytes || next > bytes - offset) {
            break;
        }
        entries.push_back({offset, next});
        offset += next;
    }
    return entries;
}

}  // namespace hp::sysinfo
