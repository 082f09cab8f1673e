#include "agent_host/module_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ModuleDir, IsTheRealExecutablesFolderWithItsSeparator) {
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(getModuleDir(), exe.parent_path().string() + "/");
}

}  // namespace
