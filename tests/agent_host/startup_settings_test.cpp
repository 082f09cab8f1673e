/*
 * Tests the agent's startup settings: the printed startup report, the defaults, how configured log
 * filters reach the installed Snmp_pp logger, which configuration lines go to the log, and where
 * the configuration file is looked for. The InstalledLog fixture gives each test a file logger in
 * a temporary folder, so applyLogFilters and logStartAndConfiguration can be checked by reading
 * that file back. The ConfigLocations fixture builds a <root>/bin folder and a
 * <root>/common/sysconfig folder. loadStartupSettings is then run against the first with both, one
 * or neither file present.
 */
#include "agent_host/startup_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "agent_test_support.h"
#include "snmp/log.h"

namespace {

using agent_test::AgentDir;
using agent_test::readFile;
using agent_test::writeFile;

// Installs a file logger in a temporary folder for one test.
class InstalledLog : public testing::Test {
 protected:
  void SetUp() override {
    // Every test of this fixture starts with a fresh logger writing test.log in its own folder,
    // and TearDown's cleanup pairs with this init.
    Snmp_pp::DefaultLog::init(new Snmp_pp::AgentLogImpl(dir_.file("test.log").c_str()));
  }
  void TearDown() override { Snmp_pp::DefaultLog::cleanup(); }
  // Read as text, so the log's line ends read as "\n" on every platform.
  std::string logText() const {
    // Opening the file in text mode is what turns the log's line ends into "\n" before comparison.
    std::ifstream in(dir_.file("test.log"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  AgentDir dir_;
};

// The report prints each filter exactly as configured, including values such as 300, -1 and 256
// that the logger would not keep; the reduction to what is in force happens only in
// applyLogFilters.
TEST(StartupReport, ShowsThePathAndTheFiltersAsConfigured) {
  StartupSettings settings;
  settings.nErrorFilter = 16;
  settings.nWarningFilter = 300;
  settings.nEventFilter = -1;
  settings.nInfoFilter = 255;
  settings.nDebugFilter = 256;
  settings.nUserFilter = 9;
  testing::internal::CaptureStdout();
  printStartupReport("/opt/agent//hostprobe.log", settings);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nLogFile: /opt/agent//hostprobe.log\n"
            "\nerror_filter\t=\t16\n"
            "warning_filter\t=\t300\n"
            "event_filter\t=\t-1\n"
            "info_filter\t=\t255\n"
            "debug_filter\t=\t256\n"
            "user_filter\t=\t9\n");
}

TEST(StartupSettingsDefaults, AreThoseOfTheProgram) {
  const StartupSettings settings = defaultStartupSettings();
  EXPECT_EQ(settings.nPort, 4700);
  EXPECT_EQ(settings.strLogFile, "/hostprobe.log");
  EXPECT_EQ(settings.nErrorFilter, 15);
  EXPECT_EQ(settings.nWarningFilter, 4);
  EXPECT_EQ(settings.nEventFilter, 0);
  EXPECT_EQ(settings.nInfoFilter, 0);
  EXPECT_EQ(settings.nDebugFilter, 0);
  EXPECT_EQ(settings.nUserFilter, 5);
  EXPECT_TRUE(settings.setWhiteList.empty());
}

// The low 8 bits go to the logger, which keeps 0..15 and 255 and otherwise
// leaves the library default in force.
TEST_F(InstalledLog, FiltersTakeTheLow8BitsAndOnlyValuesTheLoggerKeeps) {
  // Traced: 300 has low 8 bits 44 and 16 stays 16, both outside 0..15 and not 255, so the default
  // of 9 stays in force. -1 has low 8 bits 255, which turns the class off. 256 has low 8 bits 0,
  // which is kept.
  struct Case {
    int nConfigured;
    unsigned char nInForce;
  } cases[] = {{16, 9}, {300, 9}, {-1, Snmp_pp::LOG_CLASS_OFF}, {255, Snmp_pp::LOG_CLASS_OFF},
               {256, 0}, {0, 0}, {15, 15}, {7, 7}};
  for (const Case& c : cases) {
    // Re-initialising the logger for each case keeps a value kept by an earlier case from being
    // taken for the default.
    Snmp_pp::DefaultLog::init(new Snmp_pp::AgentLogImpl(dir_.file("test.log").c_str()));
    StartupSettings settings;
    settings.nErrorFilter = c.nConfigured;
    settings.nWarningFilter = c.nConfigured;
    applyLogFilters(settings);
    EXPECT_EQ(Snmp_pp::DefaultLog::log()->get_filter(Snmp_pp::ERROR_LOG), c.nInForce) << c.nConfigured;
    EXPECT_EQ(Snmp_pp::DefaultLog::log()->get_filter(Snmp_pp::WARNING_LOG), c.nInForce)
        << c.nConfigured;
    // The user filter must read 5 in every case, so setting the error and warning filters must not
    // move it.
    EXPECT_EQ(Snmp_pp::DefaultLog::log()->get_filter(Snmp_pp::USER_LOG), 5) << c.nConfigured;
  }
}

// The user filter of 9 lets the configuration lines through at USER(9). The port is logged with
// its value, while the three secret fields are logged by name only.
TEST_F(InstalledLog, TheConfigurationDumpNamesTheSecretsWithoutTheirValues) {
  StartupSettings settings;
  settings.nPort = 4711;
  settings.nUserFilter = 9;
  settings.strCommunity = "community-secret";
  settings.strAdminAuth = "auth-secret";
  settings.strAdminPriv = "priv-secret";
  applyLogFilters(settings);
  logStartAndConfiguration(settings);
  const std::string strLog = logText();
  EXPECT_NE(strLog.find("USER(5) zph: ===================== start =====================\n"),
            std::string::npos);
  EXPECT_NE(strLog.find("USER(9) zph: nPort: (4711)\n"), std::string::npos);
  EXPECT_NE(strLog.find("USER(9) zph: strCommunity\n"), std::string::npos);
  EXPECT_NE(strLog.find("USER(9) zph: strAdminAuth\n"), std::string::npos);
  EXPECT_NE(strLog.find("USER(9) zph: strAdminPriv\n"), std::string::npos);
  // No part of any secret value may appear anywhere in the log.
  EXPECT_EQ(strLog.find("secret"), std::string::npos);
}

// With a default-constructed StartupSettings, only the start line reaches the log and no
// configuration line follows it.
TEST_F(InstalledLog, TheDefaultUserFilterLogsTheStartLineOnly) {
  const StartupSettings settings;
  applyLogFilters(settings);
  logStartAndConfiguration(settings);
  const std::string strLog = logText();
  EXPECT_NE(strLog.find("===================== start ====================="), std::string::npos);
  EXPECT_EQ(strLog.find("nPort"), std::string::npos);
  EXPECT_EQ(strLog.find("strCommunity"), std::string::npos);
}

class ConfigLocations : public testing::Test {
 protected:
  // Only the second folder exists by default; tests that need bin create it themselves, so the
  // last test runs with no bin folder at all.
  void SetUp() override { std::filesystem::create_directories(fallbackDir()); }
  // The executable's folder is <root>/bin; the second location <root>/common/sysconfig.
  std::string binDir() const { return root_.file("bin"); }
  std::string fallbackDir() const { return root_.file("common/sysconfig"); }
  std::string moduleDir() const { return binDir() + "/"; }

  AgentDir root_;
};

// Traced: the first file sets port 1111, /first.log and the filters 1..6, then fails. The second
// file sets port 2222, then fails. The result mixes both: port 2222, the log file and filters from
// the first file, and the community from before either.
TEST_F(ConfigLocations, TheSecondFileIsReadOverWhatTheFirstSetBeforeItFailed) {
  std::filesystem::create_directories(binDir());
  // Fails at the community, after port, log file and filters were set.
  writeFile(binDir() + "/snmp_agent_cfg.xml",
            "<root><general port=\"1111\"/><log file=\"/first.log\" error_filter=\"1\" "
            "warning_filter=\"2\" event_filter=\"3\" info_filter=\"4\" debug_filter=\"5\" "
            "user_filter=\"6\"/></root>");
  // Fails at the log element, after the port.
  writeFile(fallbackDir() + "/snmp_agent_cfg.xml", "<root><general port=\"2222\"/></root>");
  StartupSettings settings = defaultStartupSettings();
  // A value set before loading shows whether either failing file overwrote the community.
  settings.strCommunity = "kept";
  testing::internal::CaptureStdout();
  loadStartupSettings(moduleDir(), settings);
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(settings.nPort, 2222);
  EXPECT_EQ(settings.strLogFile, "/first.log");
  EXPECT_EQ(settings.nUserFilter, 6);
  EXPECT_EQ(settings.strCommunity, "kept");
  EXPECT_NE(strOut.find("No config file loaded sucessfully.\n"), std::string::npos);
}

TEST_F(ConfigLocations, TheSecondFileIsNotReadWhenTheFirstLoads) {
  std::filesystem::create_directories(binDir());
  // Both files are complete, so the first wins with port 1111 and user filter 5, and nothing is
  // printed.
  writeFile(binDir() + "/snmp_agent_cfg.xml", agent_test::configXml(1111, 5));
  writeFile(fallbackDir() + "/snmp_agent_cfg.xml", agent_test::configXml(2222, 9));
  StartupSettings settings = defaultStartupSettings();
  testing::internal::CaptureStdout();
  loadStartupSettings(moduleDir(), settings);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(settings.nPort, 1111);
  EXPECT_EQ(settings.nUserFilter, 5);
}

// With neither file present, the settings passed in are left as they were, so the port stays at
// the default 4700.
TEST_F(ConfigLocations, NeitherFileLeavesTheDefaultsAndSaysSo) {
  StartupSettings settings = defaultStartupSettings();
  testing::internal::CaptureStdout();
  loadStartupSettings(moduleDir(), settings);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No config file loaded sucessfully.\n");
  EXPECT_EQ(settings.nPort, 4700);
}

}  // namespace
