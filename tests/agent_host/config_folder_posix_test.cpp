// Files that are not regular files: a folder, a FIFO, a device. Windows
// refuses to open a folder at all (a missing file) and has no FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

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

struct SpecialFileCase {
  const char* name;
  std::function<std::string(LoadXmlConfigTest&)> make;  // gives the path
};

TEST_F(LoadXmlConfigTest, FilesThatAreNoRegularFileAreRefusedWithoutBlocking) {
  const SpecialFileCase cases[] = {
      {"folder", [](LoadXmlConfigTest& t) { return t.dir_.string(); }},
      {"FIFO without a writer",
       [](LoadXmlConfigTest& t) {
         const std::string path = (t.dir_ / "fifo.xml").string();
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
       }},
      {"link to an endless device",
       [](LoadXmlConfigTest& t) {
         const fs::path path = t.dir_ / "zero.xml";
         fs::create_symlink("/dev/zero", path);
         return path.string();
       }},
  };
  for (const SpecialFileCase& c : cases) {
    const std::string path = c.make(*this);
    Settings settings;
    const Outcome outcome = load(path, settings);
    EXPECT_FALSE(outcome.loaded) << c.name;
    EXPECT_EQ(outcome.out, "loadXmlConfig(): " + path + ": not a regular file\n") << c.name;
    EXPECT_EQ(settings, Settings()) << c.name;
  }
}

}  // namespace
