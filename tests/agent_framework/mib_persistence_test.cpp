// The Mib saves its persistent groups when it goes and loads them in init.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"
#include "agent_framework/persistence.h"
#include "mib_fixture.h"
#include "../support/local_resources.h"

namespace {

using namespace hp_test;
namespace fs = std::filesystem;

constexpr const char* kContact = "1.3.6.1.2.1.1.4.0";
constexpr const char* kDescr = "1.3.6.1.2.1.1.1.0";

// A persistent group of one writable and one read-only scalar.
MibGroup* make_group(const char* contact, const char* descr) {
  auto* group = new MibGroup(Oidx("1.3.6.1.2.1.1"), "system");
  group->add(new DisplayStringLeaf(Oidx(kContact), mib_read_write, new OctetStr(contact)));
  group->add(new MibLeaf(Oidx(kDescr), mib_read_only, new OctetStr(descr)));
  return group;
}

class MibPersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    folder = dir.path() + "/";
  }

  // Builds a Mib over folder, runs init and returns contact and description.
  std::vector<std::string> start_and_read(const char* contact, const char* descr) {
    MibHarness harness;
    harness.mib.set_persistent_folder(folder);
    harness.mib.set_thread_pool(new ThreadPool(1));
    harness.mib.add(make_group(contact, descr));
    harness.mib.init();
    return render(harness.ask(make_pdu(sNMP_PDU_GET, {kContact, kDescr})));
  }

  test_support::TempDir dir{"hp_mib_persistence"};
  std::string folder;
};

TEST_F(MibPersistenceTest, WritableScalarsSurviveARestartAndReplaceStartValues) {
  EXPECT_EQ(start_and_read("", "first"), (std::vector<std::string>{std::string(kContact) + " = ", std::string(kDescr) + " = first"}));
  {
    Mib mib;
    mib.set_persistent_folder(folder);
    MibGroup* group = make_group("", "first");
    mib.add(group);
    static_cast<MibLeaf*>(group->objects()[0])->replace_value(new OctetStr("ops@example.org"));
    static_cast<MibLeaf*>(group->objects()[1])->replace_value(new OctetStr("changed"));
  }
  EXPECT_EQ(start_and_read("", "second"),
            (std::vector<std::string>{std::string(kContact) + " = ops@example.org", std::string(kDescr) + " = second"}));
}

TEST_F(MibPersistenceTest, ACorruptFileIsSkippedWithAWarning) {
  { std::ofstream(PersistenceFolder(folder).file_path("system")) << "not what the agent writes\n"; }
  LogCapture log;
  EXPECT_EQ(start_and_read("start", "d")[0], std::string(kContact) + " = start");
  EXPECT_EQ(log.count(WARNING_LOG | 1, "unreadable"), 1);
}

TEST_F(MibPersistenceTest, NothingIsSavedWithoutTheFolder) {
  fs::remove_all(folder);
  {
    Mib mib;
    mib.set_persistent_folder(folder);
    mib.add(make_group("x", "d"));
  }
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
