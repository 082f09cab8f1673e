#include "host_mib/mib_log.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace zph_net {
namespace {

TEST(LogUser, WritesModuleZphUserClassTextThenStatus) {
  test::LogCapture capture;
  logUser(LOG_LEVEL_FAILURE, "sigar_cpu_get()", 13);
  logUser(LOG_LEVEL_PROCESS_DETAIL, "sigar_proc_mem_get()", -2);

  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].strModule, "zph");
  EXPECT_EQ(entries[0].nType, 0x61);
  EXPECT_EQ(entries[0].strText, "sigar_cpu_get(): (13)");
  EXPECT_EQ(entries[1].nType, 0x67);
  EXPECT_EQ(entries[1].strText, "sigar_proc_mem_get(): (-2)");
}

TEST(LogUser, SkipsEntriesTheUserFilterRejects) {
  test::LogCapture capture;
  capture.log().set_filter(Snmp_pp::USER_LOG, 5);
  logUser(LOG_LEVEL_PROCESS_DETAIL, "sigar_proc_cpu_get()", 3);
  logUser(LOG_LEVEL_FAILURE, "sigar_mem_get()", 4);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"1 sigar_mem_get(): (4)"}));
}

}  // namespace
}  // namespace zph_net
