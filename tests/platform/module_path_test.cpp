// Reading the executable's path whole: the buffer grows until the path fits,
// and a path that never fits is refused instead of cut.
#include "platform/module_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/path.h"

namespace platform {
namespace {

// A stand-in for the system call with a path of nLength units: it writes what
// fits and, like GetModuleFileNameW and readlink, answers the buffer's size
// when the path was cut.
class ScriptedPath {
 public:
  explicit ScriptedPath(std::size_t nLength, bool bFails = false) : path_(nLength, 'p'), bFails_(bFails) {
    if (nLength != 0) path_.back() = 'e';
  }
  std::size_t operator()(char* buffer, std::size_t size) {
    sizes_.push_back(size);
    if (bFails_) return 0;
    const std::size_t nCopied = std::min(size, path_.size());
    path_.copy(buffer, nCopied);
    return nCopied;
  }
  const std::string& path() const { return path_; }
  const std::vector<std::size_t>& sizes() const { return sizes_; }

 private:
  std::string path_;
  bool bFails_;
  std::vector<std::size_t> sizes_;
};

TEST(ModulePath, GrowsTheBufferUntilThePathFitsAndRefusesOneThatNeverDoes) {
  struct Case {
    std::size_t nLength;
    bool bFails;
    std::size_t nMaxUnits;
    bool bRead;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {10, false, 64, true, {16}},
      {15, false, 64, true, {16}},
      {16, false, 64, true, {16, 32}},  // exactly the buffer: may have been cut
      {1000, false, 1024, true, {16, 32, 64, 128, 256, 512, 1024}},
      {64, false, 64, false, {16, 32, 64}},  // beyond the last buffer
      {10, true, 64, false, {16}},
  };
  for (const Case& c : cases) {
    ScriptedPath scripted(c.nLength, c.bFails);
    const std::string path = readWholePath<char>(std::ref(scripted), 16, c.nMaxUnits);
    EXPECT_EQ(path, c.bRead ? scripted.path() : "") << c.nLength;
    EXPECT_EQ(scripted.sizes(), c.sizes) << c.nLength;
  }
}

TEST(ModulePath, TheDefaultsReadAPathOfTheLongestWindowsLength) {
  ScriptedPath scripted(kMaxModulePathUnits - 1);
  EXPECT_EQ(readWholePath<char>(std::ref(scripted)), scripted.path());
  EXPECT_EQ(scripted.sizes().front(), kFirstModulePathUnits);
}

TEST(ModulePath, NamesThisTestProgram) {
  const std::filesystem::path path = std::filesystem::u8path(executablePath());
  EXPECT_TRUE(path.is_absolute()) << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  EXPECT_EQ(path.stem(), "platform_tests");
  const std::string directory = cutAfterLastSeparator(executablePath().c_str(), kPathSeparator);
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), kPathSeparator);
}

}  // namespace
}  // namespace platform
