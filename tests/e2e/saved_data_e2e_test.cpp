// The built agent against hostile entries in its saved-data folder: it
// starts, answers, saves and stops on SIGINT, and no file outside the folder
// changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "agent_sandbox.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* SYS_DESCR = "1.3.6.1.2.1.1.1.0";
constexpr const char* SYS_LOCATION = "1.3.6.1.2.1.1.6.0";
constexpr const char* OUTSIDE_TEXT = "not the agent's\n";

// One case per entry planted in the saved-data folder before start: a named pipe when fifo is set,
// otherwise a symlink to outside.txt.
struct HostileEntry {
  const char* name;
  const char* entry;  // in config/
  bool fifo;          // else a link to the file outside the folder
};

TEST(SavedDataE2e, HostileEntriesNeitherBlockNorRedirectTheAgent) {
  const HostileEntry cases[] = {
      {"FIFO at the group's file", "system.txt", true},
      {"FIFO at the boot count's file", "snmpEngineBoots.txt", true},
      {"link at the group's file", "system.txt", false},
      {"link at the boot count's file", "snmpEngineBoots.txt", false},
  };
  for (const HostileEntry& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    // A fresh sandbox and port for each case, so no entry from an earlier case is still in the
    // folder.
    AgentSandbox sandbox;
    AgentConfig config;
    config.port = freeUdpPort();
    sandbox.writeConfig(config);
    const std::string folder = sandbox.root() + "/config/";
    const std::string outside = sandbox.root() + "/outside.txt";
    makeDirs(folder);
    writeFile(outside, OUTSIDE_TEXT);
    if (hostile.fifo) {
      // A FIFO opened for reading blocks until a writer appears, so this case shows whether the
      // agent's start waits on it.
      ASSERT_EQ(mkfifo((folder + hostile.entry).c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(outside, folder + hostile.entry);
    }

    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(sandbox.waitUntilListening(config.port));
    const SnmpTools tools(config.port);
    // The set gives the agent a value to save, which the check on system.txt below looks for.
    const RunResult set = tools.run("snmpset", usmAuthPriv("admin", config.adminAuth, config.adminPriv),
                                    {SYS_LOCATION, "s", "rack-42"}, 5);
    EXPECT_EQ(set.status.code, 0) << set.output;
    const RunResult get = tools.run("snmpget", community("2c", config.community), {SYS_DESCR}, 5);
    EXPECT_NE(get.output.find("Agent of ZEPHO"), std::string::npos) << get.output;
    const ExitStatus stopped = sandbox.stop(SIGINT);
    EXPECT_TRUE(stopped.exited && stopped.code == 0) << "timed out: " << stopped.timedOut;

    // An unchanged outside file shows the agent did not write through the link.
    EXPECT_EQ(readFile(outside), OUTSIDE_TEXT);
    // symlink_status does not follow links, so a FIFO or link left in place fails here; each saved
    // file must now be a regular file.
    for (const char* saved : {"system.txt", "snmpEngineBoots.txt"}) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + saved))) << saved;
    }
    EXPECT_NE(readFile(folder + "system.txt").find("rack-42"), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
