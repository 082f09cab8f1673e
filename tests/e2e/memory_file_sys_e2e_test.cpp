// The memory group and the file-system table of the running agent against
// this machine: /proc/meminfo, the mount table and statvfs, and mounts the
// test makes in a private mount namespace of its own.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "agent_sandbox.h"
#include "mib_reading.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* MEMORY_GROUP = "1.3.6.1.4.1.60000.2";
constexpr const char* FS_TABLE = "1.3.6.1.4.1.60000.4.1";
const std::vector<std::string> MEMORY_OIDS = {
    "1.3.6.1.4.1.60000.2.1",   "1.3.6.1.4.1.60000.2.2",   "1.3.6.1.4.1.60000.2.3",   "1.3.6.1.4.1.60000.2.4",
    "1.3.6.1.4.1.60000.2.5.1", "1.3.6.1.4.1.60000.2.5.2", "1.3.6.1.4.1.60000.2.5.3", "1.3.6.1.4.1.60000.2.5.4"};
// Mount types of disk file systems that a Linux mount table may show.
const std::set<std::string> DISK_TYPES = {"ext2",  "ext3",  "ext4", "xfs",     "btrfs",    "f2fs",   "jfs",
                                          "zfs",   "vfat",  "msdos", "exfat",  "ntfs",     "ntfs3",  "fuseblk",
                                          "nilfs2", "reiserfs", "bcachefs", "hfs", "hfsplus", "ufs"};

// Bytes to megabytes, half a megabyte rounding up.
long long megabytes(unsigned long long bytes) { return static_cast<long long>((bytes + (1ULL << 19)) >> 20); }

// A figure of /proc/meminfo, in kB.
unsigned long long meminfoKiB(const std::string& name) {
  std::istringstream lines(readFile("/proc/meminfo"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1));
  }
  ADD_FAILURE() << name << " not in /proc/meminfo";
  return 0;
}

struct FsRow {
  std::string dir;
  std::map<int, long long> numbers;  // columns 1 and 3 to 6
};

// The rows of a walk of the table, by index.
std::map<std::uint64_t, FsRow> walkFileSystems(const SnmpTools& tools, const std::vector<std::string>& credentials,
                                               std::string& output) {
  const Answer walk = ask(tools, "snmpwalk", credentials, {FS_TABLE});
  output = walk.run.output;
  std::map<std::uint64_t, FsRow> rows;
  if (!walk.ok()) return rows;
  for (const Binding& binding : walk.bindings) {
    const std::vector<std::uint64_t> arcs = arcsBelow(binding.oid, FS_TABLE);
    if (arcs.size() != 2) continue;
    FsRow& row = rows[arcs[1]];
    if (arcs[0] == 2) {
      row.dir = binding.value;
    } else {
      row.numbers[static_cast<int>(arcs[0])] = integerOf(binding);
    }
  }
  return rows;
}

// Mount point -> mount type, from a mount table in /proc (escapes decoded).
std::map<std::string, std::string> mountTypes(const std::string& mountsPath) {
  std::map<std::string, std::string> types;
  std::istringstream lines(readFile(mountsPath));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, dir, type;
    fields >> device >> dir >> type;
    std::string decoded;
    for (std::size_t i = 0; i < dir.size(); ++i) {
      if (dir[i] == '\\' && i + 3 < dir.size()) {
        decoded += static_cast<char>(std::stoi(dir.substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        decoded += dir[i];
      }
    }
    types[decoded] = type;
  }
  return types;
}

struct Sizes {
  long long total = -1, used = -1, free = -1;
};

// As the table converts them: KiB of the fragment counts, then megabytes.
Sizes statvfsSizes(const std::string& path) {
  struct statvfs facts {};
  if (statvfs(path.c_str(), &facts) != 0) return {};
  const unsigned long long totalKiB = facts.f_blocks * facts.f_frsize / 1024;
  const unsigned long long freeKiB = facts.f_bfree * facts.f_frsize / 1024;
  return {megabytes(totalKiB * 1024), megabytes((totalKiB - freeKiB) * 1024), megabytes(freeKiB * 1024)};
}

bool operator==(const Sizes& a, const Sizes& b) { return a.total == b.total && a.used == b.used && a.free == b.free; }

void expectSizesEqual(const FsRow& row, const Sizes& sizes) {
  SCOPED_TRACE(row.dir);
  EXPECT_EQ(row.numbers.at(3), sizes.total);
  EXPECT_EQ(row.numbers.at(4), sizes.used);
  EXPECT_EQ(row.numbers.at(5), sizes.free);
  EXPECT_GE(row.numbers.at(6), 0);
  EXPECT_LE(row.numbers.at(6), 100000);
}

// The lowest and highest sizes statvfs gave for each mount point while it
// sampled them in a tight loop on a thread of its own.
class StatvfsSampler {
 public:
  explicit StatvfsSampler(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {
    sample();
    thread_ = std::thread([this] {
      while (!stop_.load()) sample();
    });
  }
  ~StatvfsSampler() { finish(); }

  void finish() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Each size of the row lies within what the samples of its mount point saw.
  void expectWithinSamples(const FsRow& row) const {
    SCOPED_TRACE(row.dir);
    ASSERT_EQ(low_.count(row.dir), 1u) << "never sampled";
    const Sizes& low = low_.at(row.dir);
    const Sizes& high = high_.at(row.dir);
    for (const auto& [column, lowest, highest] : {std::tuple{3, low.total, high.total},
                                                  std::tuple{4, low.used, high.used},
                                                  std::tuple{5, low.free, high.free}}) {
      EXPECT_TRUE(lowest <= row.numbers.at(column) && row.numbers.at(column) <= highest)
          << "column " << column << ": " << row.numbers.at(column) << " outside " << lowest << ".." << highest;
    }
    EXPECT_GE(row.numbers.at(6), 0);
    EXPECT_LE(row.numbers.at(6), 100000);
  }

 private:
  void sample() {
    for (const std::string& dir : dirs_) {
      const Sizes now = statvfsSizes(dir);
      auto [low, bNew] = low_.try_emplace(dir, now);
      Sizes& high = high_.try_emplace(dir, now).first->second;
      if (bNew) continue;
      low->second = {std::min(low->second.total, now.total), std::min(low->second.used, now.used),
                     std::min(low->second.free, now.free)};
      high = {std::max(high.total, now.total), std::max(high.used, now.used), std::max(high.free, now.free)};
    }
  }

  std::vector<std::string> dirs_;
  std::map<std::string, Sizes> low_, high_;  // written by the thread until finish()
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class MemoryFileSysE2e : public testing::Test {
 protected:
  std::vector<std::string> v2c() const { return community("2c", config_.community); }

  AgentConfig config_;
  AgentSandbox sandbox_;
};

TEST_F(MemoryFileSysE2e, MemoryWalkVisitsMemoryThenSwapWithTotalsOfProcMeminfo) {
  ASSERT_TRUE(startAgent(sandbox_, config_));
  const SnmpTools tools(config_.port);
  const Answer walk = ask(tools, "snmpwalk", v2c(), {MEMORY_GROUP});
  SCOPED_TRACE(walk.run.output);
  ASSERT_TRUE(walk.ok());
  std::vector<std::string> oids;
  for (const Binding& binding : walk.bindings) {
    oids.push_back(binding.oid);
    EXPECT_EQ(binding.type, "INTEGER") << binding.oid;
  }
  ASSERT_EQ(oids, MEMORY_OIDS);
  EXPECT_EQ(integerOf(walk.bindings[0]), megabytes(meminfoKiB("MemTotal") * 1024));
  EXPECT_EQ(integerOf(walk.bindings[4]), megabytes(meminfoKiB("SwapTotal") * 1024));
  for (int percent : {3, 7}) {
    EXPECT_GE(integerOf(walk.bindings[percent]), 0);
    EXPECT_LE(integerOf(walk.bindings[percent]), 100000);
  }
  EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0);
}

// The disks are written meanwhile and their free space moves both ways, so the
// walk's sizes are compared with what statvfs saw while the walk ran. The first
// walk of a fresh agent rebuilds the table, so its one reading falls inside.
TEST_F(MemoryFileSysE2e, FileSystemTableListsTheLocalDisksWithTheSizesOfStatvfs) {
  const std::map<std::string, std::string> types = mountTypes("/proc/self/mounts");
  std::vector<std::string> mountPoints;
  for (const auto& [dir, type] : types) {
    if (DISK_TYPES.count(type) != 0 || (type == "overlay" && dir == "/")) mountPoints.push_back(dir);
  }
  ASSERT_TRUE(startAgent(sandbox_, config_));
  const SnmpTools tools(config_.port);
  StatvfsSampler sampler(mountPoints);
  std::string output;
  const std::map<std::uint64_t, FsRow> rows = walkFileSystems(tools, v2c(), output);
  sampler.finish();
  SCOPED_TRACE(output);
  ASSERT_FALSE(rows.empty());
  std::uint64_t expectedIndex = 1;
  bool rootListed = false;
  for (const auto& [index, row] : rows) {
    SCOPED_TRACE(row.dir);
    EXPECT_EQ(index, expectedIndex++);
    EXPECT_EQ(row.numbers.at(1), static_cast<long long>(index));
    ASSERT_EQ(types.count(row.dir), 1u) << "not a mount point";
    const std::string& type = types.at(row.dir);
    EXPECT_TRUE(DISK_TYPES.count(type) != 0 || (type == "overlay" && row.dir == "/")) << type;
    rootListed = rootListed || row.dir == "/";
    sampler.expectWithinSamples(row);
  }
  EXPECT_TRUE(rootListed);
  EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0);
}

// An ext4 image mounted from a loop device at a name with a blank and a byte
// that is no UTF-8, a bind mount of it, and a tmpfs, all below base in the
// agent's own mount namespace: only the image is a local disk of its own.
TEST_F(MemoryFileSysE2e, InAPrivateMountNamespaceOnlyTheLoopMountedDiskOfTheTestIsAdded) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  TempDir base;
  const std::string disk = base.path() + "/disk one-\xe9";
  for (const std::string& dir : {disk, base.path() + "/bind", base.path() + "/ram"}) makeDirs(dir);
  const RunResult mkfs = runProgram({"/usr/sbin/mkfs.ext4", "-q", "-F", base.path() + "/image.ext4", "8M"}, base.path(),
                                    std::chrono::seconds(60));
  if (!mkfs.status.exited || mkfs.status.code != 0) GTEST_SKIP() << "mkfs.ext4: " << mkfs.output;
  const std::string script =
      "set -e; mount -o loop \"$BASE/image.ext4\" \"$DISK\"; mount --bind \"$DISK\" \"$BASE/bind\"; "
      "mount -t tmpfs -o size=1m tmpfs \"$BASE/ram\"; exec \"$@\"";
  const std::vector<std::string> launcher = {
      "/usr/bin/env", "BASE=" + base.path(), "DISK=" + disk, "unshare", "--mount", "--propagation", "private",
      "/bin/sh",      "-c",                  script,         "sh"};
  if (!startAgent(sandbox_, config_, launcher)) {
    GTEST_SKIP() << "no private mount namespace with a loop device here: " << sandbox_.output()
                 << readFile(sandbox_.root() + "/stderr.txt");
  }
  const pid_t agent = pidOfExecutable(sandbox_.binary());
  ASSERT_GT(agent, 0);
  const std::string agentRoot = "/proc/" + std::to_string(agent) + "/root";
  const SnmpTools tools(config_.port);

  const Sizes before = statvfsSizes(agentRoot + disk);
  std::string output;
  const auto rows = walkFileSystems(tools, v2c(), output);
  const Sizes after = statvfsSizes(agentRoot + disk);
  SCOPED_TRACE(output);
  const std::map<std::string, std::string> agentTypes = mountTypes("/proc/" + std::to_string(agent) + "/mounts");
  std::vector<std::string> belowBase;
  for (const auto& [index, row] : rows) {
    if (row.dir.rfind(base.path() + "/", 0) == 0) {
      belowBase.push_back(row.dir);
      EXPECT_TRUE(before == after) << "nothing but the test writes its image";
      expectSizesEqual(row, after);
    } else {
      ASSERT_EQ(agentTypes.count(row.dir), 1u) << row.dir;
      EXPECT_NE(agentTypes.at(row.dir), "tmpfs") << row.dir;
    }
  }
  EXPECT_EQ(belowBase, std::vector<std::string>{disk});
  EXPECT_EQ(agentTypes.count(base.path() + "/ram"), 1u) << "the tmpfs was mounted, and left out";
  EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0);
}

}  // namespace
}  // namespace e2e
