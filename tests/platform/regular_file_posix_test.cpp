// Entries only a POSIX file system has, or shows as files: FIFOs, devices,
// links, opened folders and procfs files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../support/local_resources.h"
#include "platform/regular_file.h"

namespace {

namespace fs = std::filesystem;
using platform::readRegularFile;
using platform::RegularFileRead;

struct EntryCase {
  const char* what;
  std::function<std::string(const std::string& dir)> make;  // gives the path
  RegularFileRead expected;
  std::string text;  // what a read gives
};

// None of them may block: a FIFO without a writer, or a device that never
// ends, would hold the reader forever.
TEST(RegularFilePosix, OnlyARegularFileIsReadAndNothingWaits) {
  const EntryCase cases[] = {
      {"FIFO without a writer",
       [](const std::string& dir) {
         const std::string path = dir + "/fifo";
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       RegularFileRead::kNotRegularFile, ""},
      {"link to an endless device",
       [](const std::string& dir) {
         fs::create_symlink("/dev/zero", dir + "/zero");
         return dir + "/zero";
       },
       RegularFileRead::kNotRegularFile, ""},
      {"folder", [](const std::string& dir) { return dir; }, RegularFileRead::kNotRegularFile, ""},
      {"link to a regular file",
       [](const std::string& dir) {
         test_support::writeFile(dir + "/target", "linked\n");
         fs::create_symlink(dir + "/target", dir + "/link");
         return dir + "/link";
       },
       RegularFileRead::kRead, "linked\n"},
      {"dangling link",
       [](const std::string& dir) {
         fs::create_symlink(dir + "/nowhere", dir + "/dangling");
         return dir + "/dangling";
       },
       RegularFileRead::kMissing, ""},
      {"path through a file",
       [](const std::string& dir) {
         test_support::writeFile(dir + "/plain", "x");
         return dir + "/plain/inside";
       },
       RegularFileRead::kNotOpened, ""},
  };
  for (const EntryCase& c : cases) {
    const test_support::TempDir dir("hostprobe-regular-file");
    const std::string path = c.make(dir.path());
    std::string text;
    EXPECT_EQ(readRegularFile(path, 100, text), c.expected) << c.what;
    if (c.expected == RegularFileRead::kRead) {
      EXPECT_EQ(text, c.text) << c.what;
    }
  }
}

// A procfs file tells a size of 0 yet holds more, as a file that grows while
// it is read does: the bound holds for what is read, not what was told.
TEST(RegularFilePosix, TheBoundHoldsForWhatIsReadNotForTheToldSize) {
  std::string text;
  ASSERT_EQ(readRegularFile("/proc/self/status", 1 << 20, text), RegularFileRead::kRead);
  ASSERT_GT(text.size(), 16u);
  EXPECT_EQ(readRegularFile("/proc/self/status", 16, text), RegularFileRead::kTooLarge);
}

// procfs's memory file opens and tells a regular file, but its first page is
// never mapped.
TEST(RegularFilePosix, AFailedReadIsAReadError) {
  std::string text;
  EXPECT_EQ(readRegularFile("/proc/self/mem", 100, text), RegularFileRead::kReadError);
}

}  // namespace
