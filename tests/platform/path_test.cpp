#include "platform/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/win_api.h"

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

TEST(ModuleFileName, NamesThisTestProgram) {
  char buffer[1024];
  std::memset(buffer, 0, sizeof buffer);
  const unsigned long length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::strlen(buffer), length);
  const std::filesystem::path path(buffer);
  EXPECT_TRUE(path.is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(path.stem(), "platform_tests");
}

TEST(ModuleFileName, DirectoryEndsWithTheSeparator) {
  char buffer[1024] = {};
  GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  const std::string directory = cutAfterLastSeparator(buffer, kPathSeparator);
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), kPathSeparator);
  EXPECT_TRUE(std::filesystem::is_regular_file(directory + std::filesystem::path(buffer).filename().string()));
}

}  // namespace
}  // namespace platform
