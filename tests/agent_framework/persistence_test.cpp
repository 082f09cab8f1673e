/*
 * Tests persistence at three levels: the record text format and the encoding of single values;
 * PersistenceFolder, which saves a group's text through a temporary file and loads it back,
 * logging failures; and whole agent runs whose Mib saves its groups to a folder and loads them in
 * a later run. LogCapture installs a CapturingLog as the default log so that tests can count
 * WARNING entries. Agent bundles a Mib, its system and snmp groups and a Vacm with start-up rows;
 * a test destroys one Agent and builds another on the same folder to imitate a restart. Loading
 * happens in Agent::start, through Mib::init, not at construction.
 */
#include "agent_framework/persistence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent_framework/mib.h"
#include "agent_framework/mib_leaf.h"
#include "agent_framework/snmp_group.h"
#include "agent_framework/system_group.h"
#include "agent_framework/vacm.h"
#include "snmp/log.h"
#include "mib_fixture.h"
#include "../support/local_resources.h"

namespace Agentpp {
namespace {

namespace fs = std::filesystem;

// Keeps every entry the framework writes, so a test can look for its WARNING.
class CapturingLog : public AgentLog {
 public:
  // Guarded by a mutex because entries can arrive from several threads, as in the concurrent SET
  // test; class and text are copied out of the entry.
  AgentLog& operator+=(const LogEntry* entry) override {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back({entry->get_class(), entry->get_text()});
    return *this;
  }
  int count(unsigned char log_class) const {
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const auto& entry : entries_) n += entry.first == log_class;
    return n;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<unsigned char, std::string>> entries_;
};

class LogCapture {
 public:
  // Warnings are counted only from construction on, so tests create the capture after any setup
  // whose warnings should not count.
  LogCapture() : log_(new CapturingLog) { DefaultLog::init(log_); }
  ~LogCapture() { DefaultLog::cleanup(); }
  int warnings() const { return log_->count(WARNING_LOG); }

 private:
  CapturingLog* log_;  // owned by DefaultLog
};

// Persistence folders are named with their trailing separator.
class TemporaryFolder {
 public:
  // Appends the separator the folder rule above requires.
  std::string path() const { return dir_.path() + "/"; }

 private:
  test_support::TempDir dir_{"hostprobe-persistence"};
};

// Binary mode keeps CR and NUL octets exactly as written.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Stresses the encoder: an empty key and an empty value, NUL octets kept by the length-taking
// string constructors (10 and 9 octets), line breaks, backslashes, octets above 0x7F, and values
// that look like the format's header and end lines.
const PersistentRecords& awkward_records() {
  static const PersistentRecords records = {
      {"1.3.6.1.2.1.1.4.0", "s:ops team"},
      {"key with blanks", ""},
      {"", "empty key"},
      {std::string("nul\0inside", 10), std::string("\0\0\n\r\\x41\\", 9)},
      {"line\nbreak", "end 1 00000000\n"},
      {"\xff\x80\x7f", "hostprobe-mib-data 1\n"},
  };
  return records;
}

// ---- the text format ----

TEST(PersistenceFormat, RoundTripsAnyOctets) {
  PersistentRecords decoded;
  ASSERT_TRUE(decode_records(encode_records(awkward_records()), decoded));
  EXPECT_EQ(decoded, awkward_records());

  PersistentRecords none;
  // An empty record set still encodes to text that decodes.
  ASSERT_TRUE(decode_records(encode_records({}), none));
  EXPECT_TRUE(none.empty());
}

TEST(PersistenceFormat, EveryLineHoldsOneRecordOfPrintableText) {
  const std::string text = encode_records(awkward_records());
  // Every octet is a newline or printable ASCII, so NUL, CR, LF and high octets inside keys and
  // values must be escaped.
  for (unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  // One line per record plus two: a header line and an end line, as in the garbage cases below.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(awkward_records().size()) + 2);
}

TEST(PersistenceFormat, RefusesEveryTruncationAndAnyChangedOctet) {
  const std::string text = encode_records(awkward_records());
  PersistentRecords records = {{"untouched", "yes"}};
  // Every proper prefix is refused, so no line of the file can go missing unnoticed.
  for (std::size_t length = 0; length < text.size(); ++length)
    EXPECT_FALSE(decode_records(text.substr(0, length), records)) << "cut at " << length;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    // Flipping the lowest bit of any single octet must also be refused.
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(decode_records(changed, records)) << "octet " << i;
  }
  EXPECT_FALSE(decode_records(text + "extra 1\n", records));
  // A failed decode leaves its output untouched.
  EXPECT_EQ(records, (PersistentRecords{{"untouched", "yes"}}));
}

TEST(PersistenceFormat, RefusesGarbage) {
  PersistentRecords records;
  // Refused: empty text, a lone newline, a header with no end line, format version 2, NUL octets,
  // and a record line with no blank.
  for (const std::string& garbage : {std::string(), std::string("\n"), std::string("hostprobe-mib-data 1\n"),
                                     std::string("hostprobe-mib-data 2\nend 0 00000000\n"), std::string(1000, '\0'),
                                     std::string("hostprobe-mib-data 1\nno-blank\nend 1 00000000\n")})
    EXPECT_FALSE(decode_records(garbage, records));
}

// Covers both int32 extremes, an empty and a NUL-holding octet string, and an empty Oid.
TEST(PersistenceValues, RoundTripEachSavedSyntax) {
  const std::vector<std::unique_ptr<SnmpSyntax>> values = [] {
    std::vector<std::unique_ptr<SnmpSyntax>> v;
    v.emplace_back(new SnmpInt32(-2147483647 - 1));
    v.emplace_back(new SnmpInt32(2147483647));
    v.emplace_back(new OctetStr(""));
    v.emplace_back(new OctetStr(std::string("a\0b\n", 4)));
    v.emplace_back(new Oid("1.3.6.1.4.1.60000"));
    v.emplace_back(new Oid());
    return v;
  }();
  for (const auto& value : values) {
    std::unique_ptr<SnmpSyntax> decoded(decode_value(encode_value(*value)));
    ASSERT_NE(decoded, nullptr) << value->get_printable();
    EXPECT_TRUE(decoded->equals(*value)) << value->get_printable();
  }
}

TEST(PersistenceValues, RefusesMalformedText) {
  // Refused: no colon, an empty number, trailing text, a value above int32, a leading blank or
  // plus, an unknown type, an empty OID arc, a NUL inside an OID, and a bare type letter.
  for (const std::string& text :
       {std::string(""), std::string("i"), std::string("i:"), std::string("i:12x"), std::string("i:2147483648"), std::string("i: 5"), std::string("i:+5"),
        std::string("x:1"), std::string("o:1..2"), std::string("o:1.3\0.6", 8), std::string("s")})
    EXPECT_EQ(std::unique_ptr<SnmpSyntax>(decode_value(text)), nullptr) << text;
}

// ---- the folder ----

using Loaded = PersistenceFolder::Loaded;

// Sorted file names, so a folder's contents can be compared exactly.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Two saves leave only system.txt, so the temporary file is renamed over the old one; a group
// never saved loads as kNone.
TEST(PersistenceFolderTest, SavesThroughATemporaryFileAndLoadsItBack) {
  TemporaryFolder folder;
  const PersistenceFolder saved(folder.path());
  ASSERT_TRUE(saved.exists());
  ASSERT_TRUE(saved.save("system", "first"));
  ASSERT_TRUE(saved.save("system", "second"));
  EXPECT_EQ(entries_of(folder.path()), std::vector<std::string>{"system.txt"});
  std::string text;
  ASSERT_EQ(saved.load("system", text), Loaded::kRead);
  EXPECT_EQ(text, "second");
  EXPECT_EQ(saved.load("snmp", text), Loaded::kNone);
}

// A missing folder is not created; the save fails with exactly one warning.
TEST(PersistenceFolderTest, AMissingFolderIsNeitherCreatedNorWritten) {
  TemporaryFolder folder;
  const PersistenceFolder missing(folder.path() + "config/");
  LogCapture log;
  EXPECT_FALSE(missing.exists());
  EXPECT_FALSE(missing.save("system", "text"));
  EXPECT_FALSE(fs::exists(folder.path() + "config"));
  EXPECT_EQ(log.warnings(), 1);
}

TEST(PersistenceFolderTest, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
  TemporaryFolder folder;
  const PersistenceFolder saved(folder.path());
  // A non-empty directory in the file's place makes the rename fail.
  fs::create_directories(saved.file_path("vacm") + "/inside");
  LogCapture log;
  EXPECT_FALSE(saved.save("vacm", "data"));
  EXPECT_EQ(log.warnings(), 1);
  EXPECT_EQ(entries_of(folder.path()), std::vector<std::string>{"vacm.txt"});
}

// One SaveFailureLog spans all saves. Three rounds of two kinds of failure, a blocked rename and a
// missing folder, give 2 warnings; after a successful save the blocked rename warns again, giving
// 3.
TEST(PersistenceFolderTest, EachKindOfFailureIsLoggedOnceUntilASaveSucceeds) {
  TemporaryFolder folder;
  const PersistenceFolder saved(folder.path());
  const PersistenceFolder missing(folder.path() + "missing/");
  fs::create_directories(saved.file_path("vacm") + "/inside");
  SaveFailureLog failures;
  LogCapture log;
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(saved.save("vacm", "data", failures));
    EXPECT_FALSE(missing.save("vacm", "data", failures));
  }
  EXPECT_EQ(log.warnings(), 2);
  EXPECT_TRUE(saved.save("system", "data", failures));
  EXPECT_FALSE(saved.save("vacm", "data", failures));
  EXPECT_EQ(log.warnings(), 3);
}

TEST(PersistenceFolderTest, AnUnreadableFileIsKeptAsideAndSkipped) {
  TemporaryFolder folder;
  const PersistenceFolder saved(folder.path());
  // A directory cannot be read as a file: load reports kUnreadable, warns, and moves it to
  // aside_path, so the next load finds nothing.
  fs::create_directory(saved.file_path("system"));
  LogCapture log;
  std::string text;
  EXPECT_EQ(saved.load("system", text), Loaded::kUnreadable);
  EXPECT_EQ(log.warnings(), 1);
  EXPECT_TRUE(fs::is_directory(saved.aside_path("system")));
  EXPECT_EQ(saved.load("system", text), Loaded::kNone);
}

// ---- save, restart, load: the persistent groups through the Mib ----

constexpr int kUsm = SNMP_SECURITY_MODEL_USM;
constexpr int kV2c = SNMP_SECURITY_MODEL_V2;
constexpr int kNoAuth = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
constexpr int kAuthPriv = SNMP_SECURITY_LEVEL_AUTH_PRIV;

using hp_test::value_of;

// The requests arrive as SNMPv3 messages.
Pdu ask(Mib& mib, unsigned char type, const char* oid, const SnmpSyntax& value = Null()) {
  return hp_test::ask(mib, type, oid, value, version3);
}

// Looks up the view name first and then checks membership; the first result other than
// VACM_accessAllowed is returned.
VacmResult decide(const Vacm& vacm, int model, const char* name, int level, VacmViewType type, const char* context,
                  const char* oid) {
  OctetStr view;
  const VacmResult result = vacm.getViewName(model, OctetStr(name), level, type, OctetStr(context), view);
  return result != VACM_accessAllowed ? result : vacm.isInMibView(view, Oid(oid));
}

// The start-up rows of the agent: volatile groups, nonVolatile access
// entries and view families.
void configure_agent(Vacm& vacm, const OctetStr& admin_write_view) {
  const OctetStr common("commonView");
  vacm.addNewContext("");
  vacm.addNewContext("other");
  vacm.addNewGroup(kV2c, "c0mmunity", "v1v2group", storageType_volatile);
  vacm.addNewGroup(kUsm, "guest", "guest", storageType_volatile);
  vacm.addNewGroup(kUsm, "admin", "admin", storageType_volatile);
  vacm.addNewAccessEntry("v1v2group", "", kV2c, kNoAuth, match_exact, common, "", common, storageType_nonVolatile);
  vacm.addNewAccessEntry("guest", "", kUsm, kNoAuth, match_exact, common, "", common, storageType_nonVolatile);
  vacm.addNewAccessEntry("admin", "", kUsm, kAuthPriv, match_exact, common, admin_write_view, common,
                         storageType_nonVolatile);
  vacm.addNewView(common, Oidx("1.3.6.1.2"), "", view_included, storageType_nonVolatile);
  vacm.addNewView(common, Oidx("1.3.6.1.4"), "", view_included, storageType_nonVolatile);
}

// One run of an agent whose Mib saves to and loads from the test's folder.
struct Agent {
  // The folder is set before any group is added; the Vacm is built on the Mib after the groups.
  explicit Agent(const std::string& folder, const OctetStr& admin_write_view = "commonView") {
    mib->set_persistent_folder(folder);
    mib->add(new sysGroup("Agent of ZEPHO", Oidx("1.3.6.1.4.1.60000"), 10, "start contact"));
    mib->add(new snmpGroup());
    vacm = std::make_unique<Vacm>(*mib);
    configure_agent(*vacm, admin_write_view);
  }
  ~Agent() {
    delete mib;
    vacm.reset();
  }
  void start() { mib->init(); }

  Mib* mib = new Mib;
  std::unique_ptr<Vacm> vacm;
};

// EXPECT rather than ASSERT, so a broken file is reported and an empty set is returned, since a
// failed decode leaves records empty.
PersistentRecords saved_records(const std::string& path) {
  PersistentRecords records;
  EXPECT_TRUE(decode_records(read_file(path), records)) << path;
  return records;
}

std::vector<std::string> saved_keys(const std::string& path) {
  std::vector<std::string> keys;
  for (const PersistentRecord& record : saved_records(path)) keys.push_back(record.key);
  return keys;
}

class AgentRestart : public ::testing::Test {
 protected:
  // The path the folder uses for a group name, for example system.txt for "system".
  std::string file(const char* group) const { return PersistenceFolder(folder.path()).file_path(group); }
  TemporaryFolder folder;
};

TEST_F(AgentRestart, SavedWritableScalarsReplaceTheStartValues) {
  // CR, LF, a backslash and a NUL octet: 13 octets that the file format must carry.
  const OctetStr contact(std::string("Ops\r\nroom \\1\0", 13));
  {
    Agent first(folder.path());
    first.start();
    ASSERT_EQ(ask(*first.mib, sNMP_PDU_SET, "1.3.6.1.2.1.1.4.0", contact).error_status, SNMP_ERROR_SUCCESS);
    ASSERT_EQ(ask(*first.mib, sNMP_PDU_SET, "1.3.6.1.2.1.1.5.0", OctetStr("host-1")).error_status, SNMP_ERROR_SUCCESS);
    ASSERT_EQ(ask(*first.mib, sNMP_PDU_SET, "1.3.6.1.2.1.1.6.0", OctetStr("rack 7")).error_status, SNMP_ERROR_SUCCESS);
    ASSERT_EQ(ask(*first.mib, sNMP_PDU_SET, "1.3.6.1.2.1.11.30.0", SnmpInt32(1)).error_status, SNMP_ERROR_SUCCESS);
  }
  // Only the writable scalars reach the files: no counter, no sysUpTime.
  EXPECT_EQ(saved_keys(file("system")),
            (std::vector<std::string>{"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"}));
  EXPECT_EQ(saved_keys(file("snmp")), (std::vector<std::string>{"1.3.6.1.2.1.11.30.0"}));

  Agent second(folder.path());
  // Before start the Mib still holds the start-up contact; the saved value arrives only with init.
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.4.0")).equals(OctetStr("start contact")));
  second.start();
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.4.0")).equals(contact));
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.5.0")).equals(OctetStr("host-1")));
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.6.0")).equals(OctetStr("rack 7")));
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.11.30.0")).equals(SnmpInt32(1)));
}

TEST_F(AgentRestart, StartUpRowsWinAndSavedRowsWithNewIndexesAreLoaded) {
  {
    // An earlier configuration: admin could not write, and "ops" read 1.3.6.1.3 in context "other".
    Agent first(folder.path(), "");
    first.vacm->addNewGroup(kUsm, "ops", "opsGroup", storageType_nonVolatile);
    first.vacm->addNewAccessEntry("opsGroup", "other", kUsm, kNoAuth, match_exact, "opsView", "", "",
                                  storageType_nonVolatile);
    first.vacm->addNewView("opsView", Oidx("1.3.6.1.3"), "", view_included, storageType_permanent);
    first.vacm->addNewContext("saved");
    first.start();
  }
  LogCapture log;
  Agent second(folder.path());
  second.start();
  // Saved rows that clash with start-up rows are dropped without any warning.
  EXPECT_EQ(log.warnings(), 0);
  const Vacm& vacm = *second.vacm;
  // Admin can write again: the start-up access entry, with its write view, wins over the saved one
  // that had none.
  EXPECT_EQ(decide(vacm, kUsm, "admin", kAuthPriv, mibView_write, "", "1.3.6.1.2.1.1.4.0"), VACM_accessAllowed);
  EXPECT_EQ(decide(vacm, kUsm, "ops", kNoAuth, mibView_read, "other", "1.3.6.1.3.7"), VACM_accessAllowed);
  // The "saved" context was loaded, but guest has no access entry for it.
  EXPECT_EQ(decide(vacm, kUsm, "guest", kNoAuth, mibView_read, "saved", "1.3.6.1.2.1"), VACM_noAccessEntry);
  EXPECT_EQ(decide(vacm, kV2c, "c0mmunity", kNoAuth, mibView_read, "", "1.3.6.1.2.1"), VACM_accessAllowed);
}

TEST_F(AgentRestart, VolatileRowsAreNeverSaved) {
  { Agent(folder.path()).start(); }
  {
    Mib mib;
    mib.set_persistent_folder(folder.path());
    Vacm vacm(mib);
    mib.init();
    // Contexts, access entries and views come back; the volatile groups do not.
    EXPECT_EQ(decide(vacm, kV2c, "c0mmunity", kNoAuth, mibView_read, "", "1.3.6.1.2.1"), VACM_noGroupName);
    EXPECT_EQ(decide(vacm, kUsm, "guest", kNoAuth, mibView_read, "other", "1.3.6.1.2.1"), VACM_noGroupName);
    vacm.addNewGroup(kUsm, "guest", "guest", storageType_volatile);
    EXPECT_EQ(decide(vacm, kUsm, "guest", kNoAuth, mibView_read, "", "1.3.6.1.4.1"), VACM_accessAllowed);
    // The only reloaded access entry for guest is for the empty context.
    EXPECT_EQ(decide(vacm, kUsm, "guest", kNoAuth, mibView_read, "other", "1.3.6.1.4.1"), VACM_noAccessEntry);
  }
  // rfind with position 0 tests for a prefix: no saved key may lie under the group table, which
  // holds the volatile groups.
  for (const std::string& key : saved_keys(file("vacm"))) EXPECT_NE(key.rfind("1.3.6.1.6.3.16.1.2.1.", 0), 0u) << key;
}

TEST_F(AgentRestart, BrokenFilesAreSkippedWithAWarningAndStartUpGoesOn) {
  {
    Agent first(folder.path());
    first.start();
    ask(*first.mib, sNMP_PDU_SET, "1.3.6.1.2.1.1.5.0", OctetStr("saved name"));
    ask(*first.mib, sNMP_PDU_SET, "1.3.6.1.2.1.11.30.0", SnmpInt32(1));
    first.vacm->addNewView("lost", Oidx("1.3.6.1.3"), "", view_included, storageType_nonVolatile);
  }
  const std::string system_text = read_file(file("system"));
  // Three different breakages: half of the system file, garbage in vacm, and a directory in place
  // of snmp; each must give one warning.
  write_file(file("system"), system_text.substr(0, system_text.size() / 2));
  write_file(file("vacm"), std::string("\x00\x01garbage\n", 10));
  fs::remove(file("snmp"));
  fs::create_directory(file("snmp"));

  LogCapture log;
  Agent second(folder.path());
  second.start();
  EXPECT_EQ(log.warnings(), 3);
  // The saved name is lost, so the start-up empty value stays; 1.3.6.1.2.1.11.30.0 returns to the
  // group's start value of 2, not the saved 1.
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.1.5.0")).equals(OctetStr("")));
  EXPECT_TRUE(value_of(ask(*second.mib, sNMP_PDU_GET, "1.3.6.1.2.1.11.30.0")).equals(SnmpInt32(2)));
  EXPECT_EQ(second.vacm->isInMibView("lost", Oid("1.3.6.1.3")), VACM_noSuchView);
  EXPECT_EQ(decide(*second.vacm, kUsm, "guest", kNoAuth, mibView_read, "", "1.3.6.1.2.1"), VACM_accessAllowed);
}

TEST_F(AgentRestart, InvalidSavedRowsAreSkippedOneByOne) {
  // A hand-edited file: an intact format holding a view family with type 7
  // and one with a good row.
  const PersistentRecords records = {
      {"1.3.6.1.6.3.16.1.5.2.1.3.3.98.97.100.2.1.3", "s:"},
      {"1.3.6.1.6.3.16.1.5.2.1.4.3.98.97.100.2.1.3", "i:7"},
      {"1.3.6.1.6.3.16.1.5.2.1.5.3.98.97.100.2.1.3", "i:3"},
      {"1.3.6.1.6.3.16.1.5.2.1.3.4.103.111.111.100.2.1.3", "s:"},
      {"1.3.6.1.6.3.16.1.5.2.1.4.4.103.111.111.100.2.1.3", "i:1"},
      {"1.3.6.1.6.3.16.1.5.2.1.5.4.103.111.111.100.2.1.3", "i:3"},
  };
  // A valid encoding with a row the Vacm rejects: only that row is skipped with one warning, and
  // the "good" view in the same file loads.
  write_file(file("vacm"), encode_records(records));
  LogCapture log;
  Mib mib;
  mib.set_persistent_folder(folder.path());
  Vacm vacm(mib);
  mib.init();
  EXPECT_EQ(vacm.isInMibView("bad", Oid("1.3.6")), VACM_noSuchView);
  EXPECT_EQ(vacm.isInMibView("good", Oid("1.3.6")), VACM_accessAllowed);
  EXPECT_EQ(log.warnings(), 1);
}

TEST_F(AgentRestart, NoFolderMeansNothingIsWritten) {
  const std::string missing = folder.path() + "config/";
  { Agent(missing).start(); }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// ---- write-through: a committed SET is on disk before the agent stops ----

constexpr const char* kLocation = "1.3.6.1.2.1.1.6.0";

// Returns the encoded value, such as "s:rack-42", or "(none)" when the key is absent.
std::string saved_location(const std::string& path) {
  for (const PersistentRecord& record : saved_records(path))
    if (record.key == kLocation) return record.value;
  return "(none)";
}

TEST_F(AgentRestart, ACommittedSetIsSavedAtOnceAndAFailedOneIsNot) {
  Agent running(folder.path());
  running.start();
  ASSERT_EQ(ask(*running.mib, sNMP_PDU_SET, kLocation, OctetStr("rack-42")).error_status, SNMP_ERROR_SUCCESS);
  // The SET is on disk while the agent still runs, and only the changed group is written.
  EXPECT_EQ(saved_location(file("system")), "s:rack-42");
  EXPECT_FALSE(fs::exists(file("snmp"))) << "only the changed group is saved";

  // Another run that starts while this one never stopped finds the value.
  Agent next(folder.path());
  next.start();
  EXPECT_TRUE(value_of(ask(*next.mib, sNMP_PDU_GET, kLocation)).equals(OctetStr("rack-42")));

  fs::remove(file("system"));
  // An integer for a string column fails, so nothing is written and the removed file stays absent.
  EXPECT_NE(ask(*running.mib, sNMP_PDU_SET, kLocation, SnmpInt32(5)).error_status, SNMP_ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(file("system")));
}

TEST_F(AgentRestart, AFailedSaveKeepsTheSetAndIsLoggedOnce) {
  Agent running(folder.path());
  running.start();
  // A non-empty directory where the file goes: every rename fails.
  fs::create_directories(file("system") + "/inside");
  LogCapture log;
  for (const char* location : {"first", "second"}) {
    ASSERT_EQ(ask(*running.mib, sNMP_PDU_SET, kLocation, OctetStr(location)).error_status, SNMP_ERROR_SUCCESS);
    EXPECT_TRUE(value_of(ask(*running.mib, sNMP_PDU_GET, kLocation)).equals(OctetStr(location)));
  }
  // Two failed saves of the same kind give one warning.
  EXPECT_EQ(log.warnings(), 1);
  // Once the folder is usable again, the next commit saves.
  fs::remove_all(file("system"));
  ASSERT_EQ(ask(*running.mib, sNMP_PDU_SET, kLocation, OctetStr("third")).error_status, SNMP_ERROR_SUCCESS);
  EXPECT_EQ(saved_location(file("system")), "s:third");
}

TEST_F(AgentRestart, ConcurrentSetsLeaveTheLastCommittedValueOnDisk) {
  Agent running(folder.path());
  running.start();
  hp_test::ResponseCollector responses;
  running.mib->set_response_sink(&responses);
  std::vector<std::thread> setters;
  // Four threads of 25 SETs each make 100 requests, each answered through the collector.
  for (int thread = 0; thread < 4; ++thread) {
    setters.emplace_back([&running, thread] {
      for (int round = 0; round < 25; ++round) {
        Pdu pdu;
        pdu.type = sNMP_PDU_SET;
        pdu.vbs.emplace_back(Oid(kLocation), OctetStr(("t" + std::to_string(thread) + "-" + std::to_string(round)).c_str()));
        Request request(pdu, version3);
        running.mib->serve(&request);
      }
    });
  }
  for (std::thread& setter : setters) setter.join();
  running.mib->set_response_sink(nullptr);
  ASSERT_EQ(responses.count(), 100u);
  const Pdu now = ask(*running.mib, sNMP_PDU_GET, kLocation);
  // The file must hold the value the agent reports now, so saves cannot overtake each other's
  // commits.
  EXPECT_EQ(saved_location(file("system")), "s:" + static_cast<const OctetStr&>(value_of(now)).str());
}

}  // namespace
}  // namespace Agentpp
