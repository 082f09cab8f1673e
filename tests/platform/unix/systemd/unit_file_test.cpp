// The texts the systemd backend writes: notify datagrams and unit descriptions.
#include <gtest/gtest.h>

#include "platform/unix/systemd/unit_file.h"

namespace {

using platform::systemd::notifyTextOf;
using platform::systemd::withDescription;
using platform::systemd::workingDirectoryOf;

// Sets only the service type, state and wait hint on a zeroed status, so each expectation below
// depends on nothing but the state and the hint.
SERVICE_STATUS statusOf(DWORD dwState, DWORD dwWaitHint = 0) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = dwState;
  status.dwWaitHint = dwWaitHint;
  return status;
}

TEST(NotifyText, EachReportedStateHasItsDatagram) {
  EXPECT_EQ(notifyTextOf(statusOf(SERVICE_START_PENDING)), "STATUS=start pending");
  EXPECT_EQ(notifyTextOf(statusOf(SERVICE_RUNNING)), "READY=1\nSTATUS=running");
  // Only running and stop pending add a systemd keyword line (READY=1, STOPPING=1) before the
  // STATUS line; start pending and stopped send the status text alone.
  EXPECT_EQ(notifyTextOf(statusOf(SERVICE_STOP_PENDING)), "STOPPING=1\nSTATUS=stop pending");
  EXPECT_EQ(notifyTextOf(statusOf(SERVICE_STOPPED)), "STATUS=stopped");
  // A wait hint in milliseconds asks systemd for that much more time.
  EXPECT_EQ(notifyTextOf(statusOf(SERVICE_STOP_PENDING, 4294967)),
            "STOPPING=1\nSTATUS=stop pending\nEXTEND_TIMEOUT_USEC=4294967000");
  // A state outside the four handled above yields an empty datagram rather than a status line.
  EXPECT_EQ(notifyTextOf(statusOf(7)), "");
}

TEST(UnitDescription, ReplacesTheOldOneAndKeepsPercentLiteral) {
  const std::string unit = "[Unit]\nDescription=old\n[Service]\nType=notify\n";
  // systemd expands '%' specifiers in unit files, so a literal percent is written as "%%".
  EXPECT_EQ(withDescription(unit, "100% up"),
            "[Unit]\nDescription=100%% up\n[Service]\nType=notify\n");
  // A newline or backslash in the description makes it unwritable as one Description line, so both
  // give nullopt and no unit text.
  EXPECT_EQ(withDescription(unit, "two\nlines"), std::nullopt);
  EXPECT_EQ(withDescription(unit, "back\\slash"), std::nullopt);
}

// The service starts in its program's directory; '%' stays literal there too.
TEST(UnitWorkingDirectory, IsTheDirectoryOfTheProgramPath) {
  // Doubled slashes collapse ("/opt/hp//hostprobe" gives "/opt/hp", "//hostprobe" gives "/"). A
  // relative path, or a program path without quotes, gives no directory.
  const struct {
    const char* commandLine;
    std::optional<std::string> directory;
  } cases[] = {
      {"\"/opt/hp//hostprobe\" -s", "/opt/hp"},
      {"\"/opt/a b/100%/hostprobe\" -s", "/opt/a b/100%%"},
      {"\"//hostprobe\" -s", "/"},
      {"\"relative/hostprobe\" -s", std::nullopt},
      {"/opt/hp/hostprobe -s", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(workingDirectoryOf(c.commandLine), c.directory) << c.commandLine;
}

}  // namespace
