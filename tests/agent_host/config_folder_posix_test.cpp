// Files that are not regular files: a folder and a FIFO. Windows refuses to
// open a folder at all (a missing file) and has no FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config_test_support.h"

namespace {

using namespace config_test;

TEST_F(LoadXmlConfigTest, UnreadableStreamIsReportedAsOneLine) {
  Settings settings;
  const Outcome outcome = load(dir_.string(), settings);  // a folder opens but cannot be read
  EXPECT_FALSE(outcome.loaded);
  EXPECT_EQ(outcome.out.rfind("loadXmlConfig(): ", 0), 0u) << outcome.out;
  EXPECT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << outcome.out;
  EXPECT_EQ(settings, Settings());
}

// The reader's own tests cover the other entries that are no regular file.
TEST_F(LoadXmlConfigTest, AFifoIsRefusedWithoutBlocking) {
  const std::string path = (dir_ / "fifo.xml").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Settings settings;
  const Outcome outcome = load(path, settings);
  EXPECT_FALSE(outcome.loaded);
  EXPECT_EQ(outcome.out, "loadXmlConfig(): " + path + ": not a regular file\n");
  EXPECT_EQ(settings, Settings());
}

}  // namespace
