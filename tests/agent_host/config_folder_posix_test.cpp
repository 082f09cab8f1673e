// A folder given as the configuration file: Linux opens it and fails on the
// first read, Windows refuses to open it at all (a missing file).
#include <gtest/gtest.h>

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

}  // namespace
