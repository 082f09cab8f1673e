// The contract of the Linux stand-in for GetModuleFileNameA beyond what the
// Windows function itself promises.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win_api.h"

namespace platform {
namespace {

// A cut path would name a wrong directory, so a path that does not fit is a
// failure that leaves the buffer empty and writes nothing past its size.
TEST(ModuleFileName, PathThatDoesNotFitFailsWithAnEmptyBuffer) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  const unsigned long size = 5;
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, size), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[size], 'x');
}

TEST(ModuleFileName, OtherModuleLeavesTheBufferEmpty) {
  char buffer[64] = {};
  int other_module = 0;
  EXPECT_EQ(GetModuleFileNameA(&other_module, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace platform
