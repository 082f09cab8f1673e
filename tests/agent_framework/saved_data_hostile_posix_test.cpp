// Hostile entries in the saved-data folder: FIFOs, devices, directories and
// links at the names the agent reads and writes, and savers racing each
// other. The agent must neither block nor write outside its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "agent_framework/engine_boots.h"
#include "agent_framework/mib.h"
#include "agent_framework/persistence.h"
#include "agent_framework/system_group.h"
#include "mib_fixture.h"
#include "../support/local_resources.h"

namespace Agentpp {
namespace {

namespace fs = std::filesystem;
using hp_test::ask;
using hp_test::value_of;

constexpr const char* kLocation = "1.3.6.1.2.1.1.6.0";
constexpr const char* kOutsideText = "outside the folder\n";
// 2026-01-01T00:00:00Z: the clock's count is then well above small counts.
constexpr std::int64_t kNow = 1767225600;

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class HostileFolder : public ::testing::Test {
 public:
  void SetUp() override { reset(); }
  // An empty folder and an untouched file outside it.
  void reset() const {
    ASSERT_FALSE(root_.path().empty());
    fs::remove_all(folder());
    fs::create_directory(folder());
    write_file(outside(), kOutsideText);
  }
  std::string folder() const { return root_.path() + "/config/"; }
  std::string outside() const { return root_.path() + "/outside.txt"; }
  std::string in_folder(const std::string& name) const { return folder() + name; }
  void fifo(const std::string& name) const { ASSERT_EQ(mkfifo(in_folder(name).c_str(), 0600), 0) << name; }
  void link(const std::string& name, const std::string& target) const {
    fs::create_symlink(target, in_folder(name));
  }

 private:
  test_support::TempDir root_{"hp-hostile-folder"};
};

// One run of an agent with the system group over the folder.
struct SystemAgent {
  explicit SystemAgent(const std::string& folder) {
    mib.set_persistent_folder(folder);
    mib.add(new sysGroup("Agent of ZEPHO", Oidx("1.3.6.1.4.1.60000"), 10, "start contact"));
    mib.init();
  }
  Mib mib;
};

struct FolderCase {
  const char* name;
  std::function<void(const HostileFolder&)> prepare;
};

TEST_F(HostileFolder, TheAgentAnswersSavesInItsFolderAndWritesNothingOutside) {
  const std::string garbage = "not saved data\n";
  const std::vector<FolderCase> cases = {
      {"FIFO at the file", [](const HostileFolder& f) { f.fifo("system.txt"); }},
      {"FIFO at the aside name",
       [&](const HostileFolder& f) {
         write_file(f.in_folder("system.txt"), garbage);
         f.fifo("system.txt.bad");
       }},
      {"FIFO at the old fixed temporary name", [](const HostileFolder& f) { f.fifo("system.tmp"); }},
      {"link to a device at the file", [](const HostileFolder& f) { f.link("system.txt", "/dev/zero"); }},
      {"directory at the file", [](const HostileFolder& f) { fs::create_directory(f.in_folder("system.txt")); }},
      {"link out of the folder at the file", [](const HostileFolder& f) { f.link("system.txt", f.outside()); }},
      {"link out of the folder at the aside name",
       [&](const HostileFolder& f) {
         write_file(f.in_folder("system.txt"), garbage);
         f.link("system.txt.bad", f.outside());
       }},
      {"link out of the folder at the old fixed temporary name",
       [](const HostileFolder& f) { f.link("system.tmp", f.outside()); }},
  };
  for (const FolderCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    reset();
    hostile.prepare(*this);
    {
      SystemAgent agent(folder());
      ASSERT_EQ(ask(agent.mib, sNMP_PDU_SET, kLocation, OctetStr("rack-42")).error_status, SNMP_ERROR_SUCCESS);
      EXPECT_TRUE(value_of(ask(agent.mib, sNMP_PDU_GET, kLocation)).equals(OctetStr("rack-42")));
    }
    EXPECT_EQ(test_support::readFile(outside()), kOutsideText);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(in_folder("system.txt"))));
    SystemAgent next(folder());
    EXPECT_TRUE(value_of(ask(next.mib, sNMP_PDU_GET, kLocation)).equals(OctetStr("rack-42")));
  }
}

TEST_F(HostileFolder, AnUnreadableFileIsKeptAsideOnlyTheNewestOne) {
  write_file(in_folder("system.txt.bad"), "older\n");
  write_file(in_folder("system.txt"), "newer\n");
  hp_test::LogCapture log;
  { SystemAgent agent(folder()); }
  EXPECT_EQ(test_support::readFile(in_folder("system.txt.bad")), "newer\n");
  EXPECT_EQ(log.count(WARNING_LOG | 1, in_folder("system.txt.bad")), 1);
}

// Two savers of one file at once: every read finds one whole version.
TEST_F(HostileFolder, TheLastRenameWinsWholeAndNoTemporaryIsLeft) {
  const PersistenceFolder saved(folder());
  const std::vector<std::string> versions = {std::string(200000, 'a'), std::string(100000, 'b')};
  std::atomic<bool> done{false};
  std::vector<std::thread> savers;
  for (const std::string& version : versions) {
    savers.emplace_back([&saved, &version] {
      for (int round = 0; round < 50; ++round) EXPECT_TRUE(saved.save("system", version));
    });
  }
  std::thread reader([&] {
    while (!done) {
      std::string text;
      if (saved.load("system", text) != PersistenceFolder::Loaded::kRead) continue;
      EXPECT_TRUE(text == versions[0] || text == versions[1]) << "torn file of " << text.size() << " octets";
    }
  });
  for (std::thread& saver : savers) saver.join();
  done = true;
  reader.join();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"system.txt"});
}

// ---- the boot count's file ----

std::string boots_file_text(std::int32_t boots) {
  return encode_records({PersistentRecord{"1.3.6.1.6.3.10.2.1.2.0", "i:" + std::to_string(boots)}});
}

struct BootsCase {
  const char* name;
  std::function<void(const HostileFolder&, const std::string&)> prepare;
  std::uint32_t expected;
};

TEST_F(HostileFolder, TheBootCountGrowsWhateverItsFileHolds) {
  const std::uint32_t clock = clock_engine_boots(kNow);
  const std::vector<BootsCase> cases = {
      {"missing", [](const HostileFolder&, const std::string&) {}, 1},
      {"saved 41", [](const HostileFolder&, const std::string& path) { write_file(path, boots_file_text(41)); }, 42},
      {"saved 0", [](const HostileFolder&, const std::string& path) { write_file(path, boots_file_text(0)); }, 1},
      {"at the maximum",
       [](const HostileFolder&, const std::string& path) { write_file(path, boots_file_text(2147483647)); },
       kMaxEngineBoots},
      {"empty", [](const HostileFolder&, const std::string& path) { write_file(path, ""); }, clock},
      {"garbage", [](const HostileFolder&, const std::string& path) { write_file(path, "41\n"); }, clock},
      {"negative", [](const HostileFolder&, const std::string& path) { write_file(path, boots_file_text(-5)); },
       clock},
      {"FIFO", [](const HostileFolder& f, const std::string&) { f.fifo("snmpEngineBoots.txt"); }, clock},
      {"link out of the folder",
       [](const HostileFolder& f, const std::string&) { f.link("snmpEngineBoots.txt", f.outside()); }, clock},
  };
  for (const BootsCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    reset();
    const PersistenceFolder saved(folder());
    hostile.prepare(*this, saved.file_path(kEngineBootsName));
    EXPECT_EQ(next_engine_boots(saved, kNow), hostile.expected);
    // Saved back: the next start counts on from it.
    EXPECT_EQ(next_engine_boots(saved, kNow), hostile.expected == kMaxEngineBoots ? kMaxEngineBoots
                                                                                  : hostile.expected + 1);
    EXPECT_EQ(test_support::readFile(outside()), kOutsideText);
  }
}

TEST_F(HostileFolder, ABootCountThatCannotBeSavedStillGrowsWithTheClock) {
  const PersistenceFolder missing(folder() + "missing/");
  hp_test::LogCapture log;
  const std::uint32_t first = next_engine_boots(missing, kNow);
  const std::uint32_t second = next_engine_boots(missing, kNow + 1);
  EXPECT_EQ(first, clock_engine_boots(kNow));
  EXPECT_GT(second, first);
  EXPECT_EQ(log.count(WARNING_LOG | 1, "boot count cannot be saved"), 2) << "one line per start";
  EXPECT_EQ(clock_engine_boots(0), 1u);
  EXPECT_EQ(clock_engine_boots(std::int64_t{1} << 40), kMaxEngineBoots);
}

}  // namespace
}  // namespace Agentpp
