#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/local_resources.h"

namespace {

using platform::readRegularFile;
using platform::RegularFileRead;

class RegularFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_.path() + "/" + name;
    test_support::writeFile(path, text);
    return path;
  }

  test_support::TempDir dir_{"hostprobe-regular-file"};
};

// Sizes on both sides of the bound, and of the reader's 16 KiB chunk.
TEST_F(RegularFileTest, AFileIsReadWholeUpToTheBoundAndRefusedPastIt) {
  const std::string binary("a\r\nb\0c\r\n\xff", 9);
  const struct {
    const char* what;
    std::string text;
    std::size_t maxBytes;
    RegularFileRead expected;
  } cases[] = {
      {"empty, bound 0", "", 0, RegularFileRead::kRead},
      {"one byte, bound 0", "x", 0, RegularFileRead::kTooLarge},
      {"bytes as they are, CR LF and NUL included", binary, binary.size(), RegularFileRead::kRead},
      {"one byte over", binary, binary.size() - 1, RegularFileRead::kTooLarge},
      {"several chunks, exactly the bound", std::string(40000, 'c'), 40000, RegularFileRead::kRead},
      {"several chunks, one byte over", std::string(40001, 'c'), 40000, RegularFileRead::kTooLarge},
      {"one chunk exactly", std::string(16384, 'd'), 16384, RegularFileRead::kRead},
  };
  for (const auto& c : cases) {
    const std::string path = write("file", c.text);
    std::string text = "left over from an earlier read";
    EXPECT_EQ(readRegularFile(path, c.maxBytes, text), c.expected) << c.what;
    if (c.expected == RegularFileRead::kRead) {
      EXPECT_EQ(text, c.text) << c.what;
    }
  }
}

TEST_F(RegularFileTest, AMissingFileOrFolderIsMissing) {
  for (const std::string& path : {dir_.path() + "/absent", dir_.path() + "/absent/file"}) {
    std::string text;
    EXPECT_EQ(readRegularFile(path, 100, text), RegularFileRead::kMissing) << path;
  }
}

}  // namespace
