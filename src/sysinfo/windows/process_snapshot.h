// One picture of every process, from ntdll's process information query: names,
// thread states, CPU times, start times and memory, all from a single call.
#ifndef HOSTPROBE_SYSINFO_WINDOWS_PROCESS_SNAPSHOT_H
#define HOSTPROBE_SYSINFO_WINDOWS_PROCESS_SNAPSHOT_H

#include "sysinfo/sigar.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace hp::sysinfo::windows_host {

struct ProcessRecord {
    std::string name;  // UTF-8 image name
    char state = 'S';
    std::uint64_t userMs = 0;
    std::uint64_t systemMs = 0;
    std::uint64_t createTime = 0;  // FILETIME count; 0 when the query left it out
    std::uint64_t workingSetBytes = 0;
    std::uint64_t privateBytes = 0;  // committed memory of its own (the page-file charge)
};

class ProcessSnapshot {
public:
    // Room for the query to write into, aligned for its records; kept between
    // snapshots so a steady process count allocates nothing.
    unsigned char* buffer() { return reinterpret_cast<unsigned char*>(words_.data()); }
    std::size_t capacity() const { return words_.size() * sizeof(std::uint64_t); }
    bool reserve(std::size_t bytes);

    // Reads the records the query wrote into the first `bytes` bytes of
    // buffer() at `takenAtNs` (steady clock), when the calendar read
    // `nowFileTime`. Names that do not lie inside those bytes are left empty
    // and thread arrays are cut to their record, so a damaged answer is never
    // read out of bounds.
    void parse(std::size_t bytes, std::uint64_t takenAtNs, std::uint64_t nowFileTime);

    const ProcessRecord* find(sigar_pid_t pid) const;
    const std::vector<sigar_pid_t>& pids() const { return pids_; }
    bool taken() const { return taken_; }
    std::uint64_t takenAtNs() const { return takenAtNs_; }

private:
    std::vector<std::uint64_t> words_;
    std::unordered_map<sigar_pid_t, ProcessRecord> records_;
    std::vector<sigar_pid_t> pids_;
    std::uint64_t takenAtNs_ = 0;
    bool taken_ = false;
};

}  // namespace hp::sysinfo::windows_host

#endif
