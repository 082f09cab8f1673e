#include "agent_host/module_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"

namespace {

TEST(ModuleDir, IsTheRealExecutablesFolderWithItsSeparator) {
  const std::string directory = getModuleDir();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), platform::kPathSeparator);
  EXPECT_TRUE(std::filesystem::is_regular_file(directory + "agent_host_tests" HOSTPROBE_EXECUTABLE_SUFFIX))
      << directory;
}

}  // namespace
