#include "platform/path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CutAfterLastSeparator, KeepsTheTextUpToTheLastSeparator) {
  struct Case {
    const char* path;
    char separator;
    const char* directory;
  };
  const Case cases[] = {
      {"C:\\agent\\hostprobe.exe", '\\', "C:\\agent\\"},
      {"C:\\agent\\bin\\hostprobe.exe", '\\', "C:\\agent\\bin\\"},
      {"hostprobe.exe", '\\', "hostprobe.exe"},
      {"", '\\', ""},
      {nullptr, '\\', ""},
      {"C:/agent/hostprobe.exe", '\\', "C:/agent/hostprobe.exe"},  // a slash does not end it
      {"C:\\agent/sub/hostprobe.exe", '\\', "C:\\"},
      {"\\\\server\\share\\hostprobe.exe", '\\', "\\\\server\\share\\"},
      {"C:\\agent\\", '\\', "C:\\agent\\"},
      {"\\", '\\', "\\"},
      {"/usr/local/bin/hostprobe", '/', "/usr/local/bin/"},
      {"/hostprobe", '/', "/"},
      {"/opt/hp/hostprobe (deleted)", '/', "/opt/hp/"},
      {"/opt/a\\b/hostprobe", '/', "/opt/a\\b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cutAfterLastSeparator(c.path, c.separator), c.directory)
        << (c.path ? c.path : "(null)");
  }
}

}  // namespace
}  // namespace platform
