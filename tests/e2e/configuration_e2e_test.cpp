// The configuration file as the running agent sees it: its two locations,
// partial reads, and values taken exactly as written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "agent_sandbox.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

constexpr const char* SYS_DESCR = "1.3.6.1.2.1.1.1.0";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Whether the agent on port answers a get with this community.
bool answers(int port, const std::string& communityName, const std::string& version = "2c") {
  const RunResult result =
      SnmpTools(port).run("snmpget", community(version, communityName), {SYS_DESCR}, 1);
  return result.status.code == 0 && contains(result.output, "Agent of ZEPHO");
}

std::string logSection(int userFilter) {
  return "<log file=\"/hostprobe.log\" error_filter=\"15\" warning_filter=\"4\" event_filter=\"0\" "
         "info_filter=\"0\" debug_filter=\"0\" user_filter=\"" +
         std::to_string(userFilter) + "\"/>";
}

class ConfigurationE2e : public testing::Test {
 protected:
  void TearDown() override {
    if (sandbox_.running()) {
      EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0);
    }
  }
  AgentSandbox sandbox_;
};

TEST_F(ConfigurationE2e, TheFallbackFileIsReadWhenTheFirstStopsPartWay) {
  const int firstPort = freeUdpPort();
  const int fallbackPort = freeUdpPort();
  sandbox_.writeConfig("<root><general port=\"" + std::to_string(firstPort) + "\"/>" + logSection(9) +
                       "</root>");
  AgentConfig fallback;
  fallback.port = fallbackPort;
  fallback.community = "fallback-community";
  sandbox_.writeFallbackConfig(fallback.toXml());

  ASSERT_TRUE(sandbox_.start());
  ASSERT_TRUE(sandbox_.waitUntilListening(fallbackPort));
  EXPECT_TRUE(answers(fallbackPort, "fallback-community"));
  EXPECT_FALSE(isUdpPortBound(firstPort));
  const std::string output = sandbox_.output();
  EXPECT_EQ(output.rfind("loadXmlConfig(): No such node (root.snmp_v1_v2)\n\nLogFile: ", 0), 0u)
      << output;
  EXPECT_FALSE(contains(output, "No config file loaded"));
}

// The second file is read over what the first set before it failed.
TEST_F(ConfigurationE2e, TwoPartialFilesAddUpInTheirOrder) {
  const int firstPort = freeUdpPort();
  const int fallbackPort = freeUdpPort();
  sandbox_.writeConfig("<root><general port=\"" + std::to_string(firstPort) + "\"/>" + logSection(9) +
                       "<snmp_v1_v2 community_name=\"first-community\"/></root>");
  sandbox_.writeFallbackConfig("<root><general port=\"" + std::to_string(fallbackPort) +
                               "\"/></root>");

  ASSERT_TRUE(sandbox_.start());
  ASSERT_TRUE(sandbox_.waitUntilListening(fallbackPort));
  EXPECT_TRUE(answers(fallbackPort, "first-community"));
  EXPECT_EQ(sandbox_.output().rfind("loadXmlConfig(): No such node (root.snmp_v3)\n"
                                    "loadXmlConfig(): No such node (root.log)\n"
                                    "No config file loaded sucessfully.\n",
                                    0),
            0u)
      << sandbox_.output();
  EXPECT_TRUE(contains(sandbox_.log(), "USER(9) zph: nPort: (" + std::to_string(fallbackPort) + ")\n"));
}

TEST_F(ConfigurationE2e, BlanksAroundTheCommunityAreKept) {
  AgentConfig config;
  config.port = freeUdpPort();
  config.community = " spaced community ";
  sandbox_.writeConfig(config);
  ASSERT_TRUE(sandbox_.start());
  ASSERT_TRUE(sandbox_.waitUntilListening(config.port));
  EXPECT_TRUE(answers(config.port, " spaced community "));
  EXPECT_FALSE(answers(config.port, "spaced community"));
}

TEST_F(ConfigurationE2e, CommentsAnywhereAreIgnored) {
  const int port = freeUdpPort();
  sandbox_.writeConfig("<?xml version=\"1.0\"?>\n<!-- agent settings -->\n<root>\n"
                       "  <!-- the port --><general port=\"" + std::to_string(port) + "\"/>\n" +
                       logSection(5) + "<!-- between -->\n"
                       "  <snmp_v1_v2 community_name=\"commented\"/>\n"
                       "  <snmp_v3 admin_auth_passwd=\"auth-pass-1\" admin_priv_passwd=\"priv-pass-1\"/>\n"
                       "  <proc_white_list><!-- none --></proc_white_list>\n</root>\n<!-- end -->\n");
  ASSERT_TRUE(sandbox_.start());
  ASSERT_TRUE(sandbox_.waitUntilListening(port));
  EXPECT_TRUE(answers(port, "commented"));
  EXPECT_EQ(sandbox_.output().rfind("\nLogFile: ", 0), 0u) << sandbox_.output();
}

TEST_F(ConfigurationE2e, AMalformedValueOrDocumentIsReportedAndTheFallbackUsed) {
  struct Case {
    std::string first;
    std::string line;
  } cases[] = {
      {"<root><general port=\"12x\"/></root>",
       "loadXmlConfig(): conversion of data to type \"i\" failed\n"},
      {"<root><general port=\"\"/></root>", "loadXmlConfig(): conversion of data to type \"i\" failed\n"},
      {"", "loadXmlConfig(): "},
      {"<root><general port=\"1\"></root>", "loadXmlConfig(): <unspecified file>("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    AgentSandbox sandbox;
    AgentConfig fallback;
    fallback.port = freeUdpPort();
    sandbox.writeConfig(c.first);
    sandbox.writeFallbackConfig(fallback.toXml());
    ASSERT_TRUE(sandbox.start());
    EXPECT_TRUE(sandbox.waitUntilListening(fallback.port));
    EXPECT_EQ(sandbox.stop(SIGTERM).code, 0);
    EXPECT_EQ(sandbox.output().rfind(c.line, 0), 0u) << sandbox.output();
  }
}

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// 40,000 levels between before and after, the shape that once got past the
// nesting check and ended the agent with SIGSEGV inside the XML reader.
std::string deeplyNested(const std::string& before, const std::string& after) {
  return before + repeated("<b>", 40000) + after + repeated("</b>", 40000) + "</root>";
}

// A configuration path that is a FIFO or a link to an endless device must
// not hold up start-up, and neither a file nested deep enough to exhaust the
// XML reader's stack, whatever construct stands before its levels, nor a
// huge one may end the process: each is a failed load, the second location
// is read, and the agent answers and stops on SIGINT.
TEST_F(ConfigurationE2e, AHostileFirstFileIsRefusedAndTheFallbackUsed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string reason;
  };
  auto writing = [](const std::string& text) { return [text](const std::string& path) { writeFile(path, text); }; };
  const Case cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"link to /dev/zero", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
       "not a regular file"},
      {"25,000 nested elements", writing("<root>" + repeated("<x>", 25000)), "elements nested deeper than 64"},
      {"\" in element names", writing(deeplyNested("<root><a\">", "<c\"></c></a>")),
       "elements nested deeper than 64"},
      {"' in element names", writing(deeplyNested("<root><a'>", "<c'></c></a>")),
       "elements nested deeper than 64"},
      {"a quote in a comment", writing(deeplyNested("<root><!-- \" -->", "<c x=\"\"/>")),
       "elements nested deeper than 64"},
      {"a quote in CDATA", writing(deeplyNested("<root><![CDATA[ ' ]]>", "<c x=''/>")),
       "elements nested deeper than 64"},
      {"one byte over 1 MiB", writing("<root>" + std::string(1024 * 1024 - 6, ' ') + "<"),
       "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentSandbox sandbox;
    AgentConfig fallback;
    fallback.port = freeUdpPort();
    const std::string first = sandbox.binDir() + "/snmp_agent_cfg.xml";
    c.make(first);
    sandbox.writeFallbackConfig(fallback.toXml());
    ASSERT_TRUE(sandbox.start());
    EXPECT_TRUE(sandbox.waitUntilListening(fallback.port));
    EXPECT_TRUE(answers(fallback.port, fallback.community));
    const ExitStatus status = sandbox.stop(SIGINT);
    EXPECT_TRUE(status.exited && status.code == 0) << "signal " << status.signal;
    const std::string output = sandbox.output();
    EXPECT_EQ(output.rfind("loadXmlConfig(): " + sandbox.binDir() + "/", 0), 0u) << output.substr(0, 500);
    EXPECT_NE(output.find("snmp_agent_cfg.xml: " + c.reason + "\n\nLogFile: "), std::string::npos)
        << output.substr(0, 500);
    EXPECT_EQ(output.find("loadXmlConfig(): ", 1), std::string::npos) << output.substr(0, 500);
  }
}

TEST_F(ConfigurationE2e, ShortPassPhrasesAreWarnedAbout) {
  AgentConfig config;
  config.port = freeUdpPort();
  config.adminAuth = "1234567";
  config.adminPriv = "12345678";
  sandbox_.writeConfig(config);
  ASSERT_TRUE(sandbox_.start());
  ASSERT_TRUE(sandbox_.waitUntilListening(config.port));
  EXPECT_EQ(sandbox_.output().rfind(
                "admin_auth_passwd is below the length requirements of the USM (min=8).\n\nLogFile: ", 0),
            0u)
      << sandbox_.output();
}

// The kernel keeps 15 characters of a process name; the agent copy runs as
// "hostprobe_longe". White-list names are cut or padded to 15 before they are
// compared, so only names whose first 15 characters are exactly those match.
TEST(WhiteListE2e, NamesAreCutOrPaddedTo15CharactersBeforeTheyMatch) {
  struct Case {
    std::vector<std::string> names;
    std::string totalLine;
  } cases[] = {
      {{"hostprobe_longername"}, "INTEGER: 1\n"},
      {{"hostprobe_longe"}, "INTEGER: 1\n"},
      {{"hostprobe_long"}, "INTEGER: 0\n"},
      {{"", "hostprobe_longe_other_suffix"}, "INTEGER: 1\n"},
      {{"no-such-process"}, "INTEGER: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.back());
    AgentSandbox sandbox("hostprobe", "hostprobe_longername");
    AgentConfig config;
    config.port = freeUdpPort();
    config.whiteList = c.names;
    sandbox.writeConfig(config);
    ASSERT_TRUE(sandbox.start());
    ASSERT_TRUE(sandbox.waitUntilListening(config.port));
    const RunResult total = SnmpTools(config.port).run(
        "snmpget", community("2c", config.community), {"1.3.6.1.4.1.60000.6.1"});
    EXPECT_NE(total.output.find(".1.3.6.1.4.1.60000.6.1 = " + c.totalLine), std::string::npos)
        << total.output;
    EXPECT_EQ(sandbox.stop(SIGTERM).code, 0);
  }
}

}  // namespace
}  // namespace e2e
