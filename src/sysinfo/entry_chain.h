// Walk of a buffer of variable-length records chained by a leading 32-bit
// offset to the next record (0 ends the chain), as the system information
// queries of ntdll return them.
#ifndef HOSTPROBE_SYSINFO_ENTRY_CHAIN_H
#define HOSTPROBE_SYSINFO_ENTRY_CHAIN_H

#include <cstddef>
#include <vector>

namespace hp::sysinfo {

struct ChainedEntry {
    std::size_t offset;  // of the record in the buffer
    std::size_t bytes;   // up to the next record, or to the buffer's end for the last
};

// The records in chain order. The walk stops, keeping the records before it,
// at a record that does not fit `minimumEntryBytes` into the buffer or whose
// offset is shorter than that or leads past the buffer; so a damaged buffer is
// never read out of bounds. Records need not be aligned (Wine packs them), so
// readers copy them out. `bytes` is the buffer's filled
// length as the query reported it.
std::vector<ChainedEntry> walkEntryChain(const unsigned char* buffer, std::size_t bytes,
                                         std::size_t minimumEntryBytes);

}  // namespace hp::sysinfo

#endif
