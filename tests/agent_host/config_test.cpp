#include "agent_host/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config_test_support.h"

namespace {

using namespace config_test;

std::string padded(std::string name) {
  name.resize(15, '\0');
  return name;
}

const char kFullFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <general port="4701"/>
  <log file="/agent.log" error_filter="1" warning_filter="2" event_filter="3"
       info_filter="4" debug_filter="5" user_filter="9"/>
  <snmp_v1_v2 community_name="community"/>
  <snmp_v3 admin_auth_passwd="authpass1" admin_priv_passwd="privpass1"/>
  <proc_white_list>
    <row name="sshd"/>
    <row name="hostprobe"/>
  </proc_white_list>
</root>
)";

// What the full file gives, step by step in reading order.
void setGeneral(Settings& s) { s.nPort = 4701; }
void setLog(Settings& s) {
  setGeneral(s);
  s.strLogFile = "/agent.log";
  s.nErrorFilter = 1;
  s.nWarningFilter = 2;
  s.nEventFilter = 3;
  s.nInfoFilter = 4;
  s.nDebugFilter = 5;
  s.nUserFilter = 9;
}
void setCommunity(Settings& s) {
  setLog(s);
  s.strCommunity = "community";
}
void setAdmin(Settings& s) {
  setCommunity(s);
  s.strAdminAuth = "authpass1";
  s.strAdminPriv = "privpass1";
}
void setAll(Settings& s) {
  setAdmin(s);
  s.whiteList = {padded("sshd"), padded("hostprobe")};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}


struct FileCase {
  const char* name;
  std::string content;
  bool loaded;
  std::string out;
  std::function<void(Settings&)> expect;  // applied to the settings before the call
};

void nothing(Settings&) {}

TEST_F(LoadXmlConfigTest, ReadsInOrderUpToTheFirstMissingOrMalformedEntry) {
  const std::string no_such = "loadXmlConfig(): No such node (";
  const std::string bad_int = "loadXmlConfig(): conversion of data to type \"i\" failed\n";
  const std::string short_auth =
      "admin_auth_passwd is below the length requirements of the USM (min=8).\n";
  const std::string short_priv =
      "admin_priv_passwd is below the length requirements of the USM (min=8).\n";
  const std::vector<FileCase> cases = {
      {"full", kFullFile, true, "", setAll},
      {"empty file", "", false, no_such + "root.general)\n", nothing},
      {"other document element", replaced(replaced(kFullFile, "<root>", "<config>"), "</root>",
                                          "</config>"),
       false, no_such + "root.general)\n", nothing},
      {"port missing", replaced(kFullFile, "port=\"4701\"", ""), false,
       no_such + "<xmlattr>.port)\n", nothing},
      {"log missing", replaced(kFullFile, "<log ", "<logging "), false,
       no_such + "root.log)\n", setGeneral},
      {"debug filter malformed", replaced(kFullFile, "debug_filter=\"5\"", "debug_filter=\"5x\""),
       false, bad_int,
       [](Settings& s) {
         setGeneral(s);
         s.strLogFile = "/agent.log";
         s.nErrorFilter = 1;
         s.nWarningFilter = 2;
         s.nEventFilter = 3;
         s.nInfoFilter = 4;
       }},
      {"community missing", replaced(kFullFile, "community_name", "community"), false,
       no_such + "<xmlattr>.community_name)\n", setLog},
      {"snmp_v3 missing", replaced(kFullFile, "<snmp_v3 ", "<snmp_v4 "), false,
       no_such + "root.snmp_v3)\n", setCommunity},
      {"short auth then priv missing",
       replaced(kFullFile, "admin_auth_passwd=\"authpass1\" admin_priv_passwd=\"privpass1\"",
                "admin_auth_passwd=\"short\""),
       false, short_auth + no_such + "<xmlattr>.admin_priv_passwd)\n",
       [](Settings& s) {
         setCommunity(s);
         s.strAdminAuth = "short";
       }},
      {"white list missing", replaced(kFullFile, "proc_white_list>", "white_list>"), false,
       no_such + "root.proc_white_list)\n", setAdmin},
      {"row without name", replaced(kFullFile, "<row name=\"hostprobe\"/>", "<row/><row name=\"x\"/>"),
       false, no_such + "<xmlattr>.name)\n",
       [](Settings& s) {
         setAdmin(s);
         s.whiteList = {padded("sshd")};
       }},
      {"white list without rows",
       replaced(replaced(kFullFile, "<row name=\"sshd\"/>", ""), "<row name=\"hostprobe\"/>", ""),
       true, "",
       [](Settings& s) {
         setAll(s);
         s.whiteList.clear();
       }},
      {"not well-formed", "<root>\n<general port=\"4701\">\n</root>\n", false,
       "loadXmlConfig(): <unspecified file>(4): unexpected end of data\n", nothing},
      {"unquoted attribute", "<root><general port=4701/></root>", false,
       "loadXmlConfig(): <unspecified file>(1): expected ' or \"\n", nothing},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    Settings expected;
    c.expect(expected);
    const Outcome outcome = load(write(c.content), settings);
    EXPECT_EQ(outcome.loaded, c.loaded);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(settings, expected);
  }
}

TEST_F(LoadXmlConfigTest, CommentsElementOrderAndOtherContentAreIgnored) {
  const char content[] = R"(<!-- agent settings -->
<root>
  <proc_white_list owner="ops"><!-- published -->
    <row name="sshd"/> text <!-- <row name="commented"/> -->
    <note name="not a row"/>
    <row name="hostprobe"/>
  </proc_white_list>
  <snmp_v3 admin_priv_passwd="privpass1" admin_auth_passwd="authpass1"/>
  <!-- <general port="1"/> -->
  <snmp_v1_v2 community_name="community">ignored text</snmp_v1_v2>
  <log user_filter="9" debug_filter="5" info_filter="4" event_filter="3" warning_filter="2"
       error_filter="1" file="/agent.log" level="ignored"/>
  <general port="4701"/>
  <extra/>
</root>
)";
  Settings settings;
  Settings expected;
  setAll(expected);
  const Outcome outcome = load(write(content), settings);
  EXPECT_TRUE(outcome.loaded);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(settings, expected);
}

TEST_F(LoadXmlConfigTest, PortReadsLikeAStreamExtractionOfAnInt) {
  struct Case {
    const char* value;
    bool loaded;
    int port;  // 1 is the value before the call
  };
  const Case cases[] = {
      {"4702", true, 4702},         {" 4702 ", true, 4702},       {"\t4702\n", true, 4702},
      {"+4703", true, 4703},        {"-1", true, -1},             {"70000", true, 70000},
      {"2147483647", true, 2147483647}, {"4700a", false, 1},      {"", false, 1},
      {"0x10", false, 1},           {"47 00", false, 1},          {"2147483648", false, 1},
      {"-2147483649", false, 1},    {"4.5", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port '") + c.value + "'");
    Settings settings;
    const Outcome outcome =
        load(write(replaced(kFullFile, "port=\"4701\"", std::string("port=\"") + c.value + "\"")),
             settings);
    EXPECT_EQ(outcome.loaded, c.loaded);
    EXPECT_EQ(settings.nPort, c.port);
    EXPECT_EQ(outcome.out,
              c.loaded ? "" : "loadXmlConfig(): conversion of data to type \"i\" failed\n");
  }
}

TEST_F(LoadXmlConfigTest, StringsAreTakenAsTheAttributeGivesThem) {
  Settings settings;
  const std::string content =
      replaced(replaced(kFullFile, "community_name=\"community\"",
                        "community_name=\"  pub lic\t \""),
               "file=\"/agent.log\"", "file=\"\"");
  const Outcome outcome = load(
      write(replaced(content, "admin_auth_passwd=\"authpass1\"",
                     "admin_auth_passwd=\"a&amp;b&lt;c&quot;d&gt;\"")),
      settings);
  EXPECT_TRUE(outcome.loaded);
  EXPECT_EQ(settings.strCommunity, "  pub lic\t ");
  EXPECT_EQ(settings.strLogFile, "");
  EXPECT_EQ(settings.strAdminAuth, "a&b<c\"d>");
}

// The file was once read in text mode: Windows turned each CR LF into LF,
// other systems kept every byte.
TEST_F(LoadXmlConfigTest, LineEndsInValuesAreWhatTextModeGave) {
#ifdef _WIN32
  const std::string expected = "a\nb\rc\n";
#else
  const std::string expected = "a\r\nb\rc\r\n";
#endif
  Settings settings;
  const std::string content =
      replaced(kFullFile, "community_name=\"community\"", "community_name=\"a\r\nb\rc\r\n\"");
  EXPECT_TRUE(load(write(content), settings).loaded);
  EXPECT_EQ(settings.strCommunity, expected);
}

TEST_F(LoadXmlConfigTest, ShortPassPhrasesAreWarnedAboutAndKept) {
  struct Case {
    const char* auth;
    const char* priv;
    std::string out;
  };
  const std::string auth_warning =
      "admin_auth_passwd is below the length requirements of the USM (min=8).\n";
  const std::string priv_warning =
      "admin_priv_passwd is below the length requirements of the USM (min=8).\n";
  const Case cases[] = {
      {"12345678", "abcdefgh", ""},
      {"1234567", "abcdefgh", auth_warning},
      {"12345678", "abcdefg", priv_warning},
      {"", "", auth_warning + priv_warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.auth) + "/" + c.priv);
    Settings settings;
    const std::string content =
        replaced(replaced(kFullFile, "authpass1", c.auth), "privpass1", c.priv);
    const Outcome outcome = load(write(content), settings);
    EXPECT_TRUE(outcome.loaded);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(settings.strAdminAuth, c.auth);
    EXPECT_EQ(settings.strAdminPriv, c.priv);
  }
}

TEST_F(LoadXmlConfigTest, WhiteListNamesAreCutOrPaddedToFifteenCharacters) {
  struct Case {
    std::vector<std::string> rows;
    std::set<std::string> list;
  };
  const std::string n14 = "abcdefghijklmn";
  const std::string n15 = "abcdefghijklmno";
  const std::string n16 = "abcdefghijklmnop";
  const std::string n20 = "abcdefghijklmnopqrst";
  const Case cases[] = {
      {{n14}, {n14 + '\0'}},
      {{n15}, {n15}},
      {{n16}, {n15}},
      {{n20}, {n15}},
      {{"a"}, {"a" + std::string(14, '\0')}},
      {{n15, n16, n20}, {n15}},
      {{"sshd", "sshd"}, {padded("sshd")}},
      {{"", "sshd", ""}, {padded("sshd")}},
      {{" sshd "}, {padded(" sshd ")}},
      {{""}, {}},
  };
  for (const Case& c : cases) {
    std::string rows;
    for (const std::string& name : c.rows) rows += "<row name=\"" + name + "\"/>";
    SCOPED_TRACE(rows);
    Settings settings;
    const std::string content = replaced(
        replaced(kFullFile, "<row name=\"sshd\"/>", rows), "<row name=\"hostprobe\"/>", "");
    EXPECT_TRUE(load(write(content), settings).loaded);
    EXPECT_EQ(settings.whiteList, c.list);
    for (const std::string& name : settings.whiteList) EXPECT_EQ(name.size(), 15u);
  }
}

TEST_F(LoadXmlConfigTest, MissingFileChangesNothingSilently) {
  Settings settings;
  const Outcome outcome = load((dir_ / "absent.xml").string(), settings);
  EXPECT_FALSE(outcome.loaded);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(settings, Settings());
}

std::string nested(std::size_t nDepth) {
  std::string strText;
  for (std::size_t i = 0; i < nDepth; ++i) strText += "<x>";
  for (std::size_t i = 0; i < nDepth; ++i) strText += "</x>";
  return strText;
}

// kFullFile with extra content inside "root", which the reader ignores.
std::string fullFileWith(const std::string& strExtra) {
  return replaced(kFullFile, "<general ", strExtra + "<general ");
}

struct HostileCase {
  const char* name;
  std::function<std::string(LoadXmlConfigTest&)> make;  // gives the path
  std::string reason;                                     // after "loadXmlConfig(): <path>: "; "" loads
};

TEST_F(LoadXmlConfigTest, FilesTooLargeOrNestedTooDeepAreRefused) {
  const std::size_t nMaxBytes = 1024 * 1024;
  const std::string strSmall = fullFileWith("");
  const HostileCase cases[] = {
      {"one byte over 1 MiB",
       [&](LoadXmlConfigTest& t) {
         return t.write(strSmall + std::string(nMaxBytes + 1 - strSmall.size(), ' '), "big.xml");
       },
       "larger than 1048576 bytes"},
      {"exactly 1 MiB", [&](LoadXmlConfigTest& t) {
         return t.write(strSmall + std::string(nMaxBytes - strSmall.size(), ' '), "max.xml");
       },
       ""},
      {"25,000 nested elements", [](LoadXmlConfigTest& t) { return t.write(fullFileWith(nested(25000))); },
       "elements nested deeper than 64"},
      {"65 levels with the document element",
       [](LoadXmlConfigTest& t) { return t.write(fullFileWith(nested(64)), "deep.xml"); },
       "elements nested deeper than 64"},
      {"64 levels with the document element",
       [](LoadXmlConfigTest& t) { return t.write(fullFileWith(nested(63)), "fits.xml"); }, ""},
      {"40,000 levels inside a comment and CDATA are no levels",
       [](LoadXmlConfigTest& t) {
         return t.write(fullFileWith("<!-- " + nested(40000) + " --><![CDATA[" + nested(40000) + "]]>"), "hidden.xml");
       },
       ""},
  };
  for (const HostileCase& c : cases) {
    const std::string path = c.make(*this);
    Settings settings;
    const Outcome outcome = load(path, settings);
    if (c.reason.empty()) {
      EXPECT_TRUE(outcome.loaded) << c.name << ": " << outcome.out;
      continue;
    }
    EXPECT_FALSE(outcome.loaded) << c.name;
    EXPECT_EQ(outcome.out, "loadXmlConfig(): " + path + ": " + c.reason + "\n") << c.name;
    EXPECT_EQ(settings, Settings()) << c.name;
  }
}

// Start-up reads the second location over whatever the first one set before it failed.
TEST_F(LoadXmlConfigTest, SecondFileIsReadOverWhatAFailedFirstOneSet) {
  const std::string first = write(
      replaced(replaced(kFullFile, "<snmp_v3 ", "<snmp_v4 "), "port=\"4701\"", "port=\"4801\""),
      "first.xml");
  const std::string second = write(R"(<root>
  <general port="4901"/>
  <log file="/second.log" error_filter="11" warning_filter="12" event_filter="13"
       info_filter="14" debug_filter="15" user_filter="15"/>
</root>)", "second.xml");
  Settings settings;
  const Outcome from_first = load(first, settings);
  const Outcome from_second = load(second, settings);
  EXPECT_FALSE(from_first.loaded);
  EXPECT_EQ(from_first.out, "loadXmlConfig(): No such node (root.snmp_v3)\n");
  EXPECT_FALSE(from_second.loaded);
  EXPECT_EQ(from_second.out, "loadXmlConfig(): No such node (root.snmp_v1_v2)\n");

  Settings expected;
  setCommunity(expected);
  expected.nPort = 4901;
  expected.strLogFile = "/second.log";
  expected.nErrorFilter = 11;
  expected.nWarningFilter = 12;
  expected.nEventFilter = 13;
  expected.nInfoFilter = 14;
  expected.nDebugFilter = 15;
  expected.nUserFilter = 15;
  EXPECT_EQ(settings, expected);
}

}  // namespace
