// Locks and workers as the request processing uses them: the lookup lock
// around a table's update, object locks around each call, the hand-over to
// the workers, and the Mib's lifecycle.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"
#include "agent_framework/mib_table.h"
#include "mib_fixture.h"

namespace {

using namespace hp_test;
using std::chrono::milliseconds;

const index_info kIntegerIndex[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};

// A scalar whose read waits for a gate, holding its own lock.
class GatedScalar : public MibLeaf {
 public:
  GatedScalar(const char* oid, Gate& release) : MibLeaf(Oidx(oid), mib_read_only, new SnmpInt32(1)), release_(release) {}
  void get_request(Request* req, int ind) override {
    ++entered;
    release_.wait();
    MibLeaf::get_request(req, ind);
  }
  std::atomic<int> entered{0};

 private:
  Gate& release_;
};

// A table whose update waits for a gate and records how it was called.
class GatedTable : public MibTable {
 public:
  GatedTable(Gate& entered, Gate& release)
      : MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), kIntegerIndex, 1), entered_(entered), release_(release) {
    add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
    add_row(Oidx("1"))->get_nth(0)->set_value(1);
  }
  void update(Request*) override {
    const int now = ++inside;
    if (now > most_inside) most_inside = now;
    if (is_held_by_caller()) called_with_own_lock = true;
    ++calls;
    entered_.open();
    release_.wait();
    --inside;
  }
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<int> calls{0};
  std::atomic<bool> called_with_own_lock{false};

 private:
  Gate& entered_;
  Gate& release_;
};

bool wait_until(const std::function<bool()>& condition, milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

void serve_on_thread(std::vector<std::thread>& threads, Mib& mib, const char* oid) {
  threads.emplace_back([&mib, oid] {
    Request* req = make_request(make_pdu(sNMP_PDU_GET, {oid}));
    mib.serve(req);
    delete req;
  });
}

TEST(MibLockTest, SlowUpdateHoldsUpLookupsButNotAGetAlreadyPastLookup) {
  MibHarness harness;
  Gate scalar_release, update_entered, update_release;
  auto* slow_scalar = new GatedScalar("1.3.6.1.4.1.60000.1.1", scalar_release);
  harness.mib.add(slow_scalar);
  harness.mib.add(new MibLeaf(Oidx("1.3.6.1.4.1.60000.1.2"), mib_read_only, new SnmpInt32(2)));
  harness.mib.add(new GatedTable(update_entered, update_release));

  std::vector<std::thread> threads;
  serve_on_thread(threads, harness.mib, "1.3.6.1.4.1.60000.1.1");
  ASSERT_TRUE(wait_until([&] { return slow_scalar->entered == 1; }));
  serve_on_thread(threads, harness.mib, "1.3.6.1.4.1.60000.4.1.1.1");
  ASSERT_TRUE(update_entered.wait());
  serve_on_thread(threads, harness.mib, "1.3.6.1.4.1.60000.1.2");
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(harness.responses.count(), 0u) << "a lookup passed a running update";

  scalar_release.open();
  ASSERT_TRUE(harness.responses.wait_for(1));
  EXPECT_EQ(render(harness.responses.last()), (std::vector<std::string>{"1.3.6.1.4.1.60000.1.1 = 1"}));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(harness.responses.count(), 1u);

  update_release.open();
  ASSERT_TRUE(harness.responses.wait_for(3));
  for (auto& thread : threads) thread.join();
}

TEST(MibLockTest, TwoWorkersReachingATableRunItsUpdateOneAtATimeWithoutItsLock) {
  MibHarness harness;
  Gate entered, release;
  release.open();
  auto* table = new GatedTable(entered, release);
  harness.mib.add(table);
  harness.mib.set_thread_pool(new ThreadPool(2));
  for (int i = 0; i < 20; ++i) {
    harness.mib.process_request(make_request(make_pdu(sNMP_PDU_GETNEXT, {"1.3.6.1.4.1.60000.4"})));
  }
  ASSERT_TRUE(harness.responses.wait_for(20));
  EXPECT_EQ(table->most_inside, 1);
  EXPECT_EQ(table->calls, 20);
  EXPECT_FALSE(table->called_with_own_lock);
  EXPECT_EQ(render(harness.responses.last()), (std::vector<std::string>{"1.3.6.1.4.1.60000.4.1.1.1 = 1"}));
}

// Gives its own lock up for a refresh and takes it back, as the host
// metrics scalars do.
class RefreshingScalar : public MibLeaf {
 public:
  RefreshingScalar() : MibLeaf(Oidx("1.3.6.1.4.1.60000.2.1"), mib_read_only, new SnmpInt32(0)) {}
  void get_request(Request* req, int ind) override {
    end_synch();
    std::thread refresher([this] {
      ThreadSynchronize hold(*this);
      set_value(++refreshes);
    });
    refresher.join();
    start_synch();
    MibLeaf::get_request(req, ind);
  }
  int refreshes = 0;
};

TEST(MibLockTest, ScalarMayReleaseAndRetakeItsLockInsideItsRead) {
  LogCapture log;
  MibHarness harness;
  harness.mib.add(new RefreshingScalar());
  EXPECT_EQ(render(harness.ask(make_pdu(sNMP_PDU_GET, {"1.3.6.1.4.1.60000.2.1"}))),
            (std::vector<std::string>{"1.3.6.1.4.1.60000.2.1 = 1"}));
  EXPECT_EQ(render(harness.ask(make_pdu(sNMP_PDU_GETNEXT, {"1.3.6.1.4.1.60000.2"}))),
            (std::vector<std::string>{"1.3.6.1.4.1.60000.2.1 = 2"}));
  EXPECT_EQ(log.count(WARNING_LOG | 1, "ThreadManager"), 0);
}

TEST(ThreadPoolTest, HandOverBlocksWhileBothWorkersAreBusyAndWorkersCountBusyAtOnce) {
  MibHarness harness;
  Gate release;
  auto* first = new GatedScalar("1.3.6.1.4.1.60000.1.1", release);
  auto* second = new GatedScalar("1.3.6.1.4.1.60000.1.2", release);
  harness.mib.add(first);
  harness.mib.add(second);
  harness.mib.set_thread_pool(new ThreadPool(2));
  ThreadPool* pool = harness.mib.get_thread_pool();
  EXPECT_TRUE(pool->is_idle());

  harness.mib.process_request(make_request(make_pdu(sNMP_PDU_GET, {"1.3.6.1.4.1.60000.1.1"})));
  EXPECT_FALSE(pool->is_idle());
  harness.mib.process_request(make_request(make_pdu(sNMP_PDU_GET, {"1.3.6.1.4.1.60000.1.2"})));
  ASSERT_TRUE(wait_until([&] { return first->entered == 1 && second->entered == 1; }));

  std::atomic<bool> handed_over{false};
  std::thread loop([&] {
    harness.mib.process_request(make_request(make_pdu(sNMP_PDU_GET, {"1.3.6.1.4.1.60000.1.2"})));
    handed_over = true;
  });
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(handed_over);
  release.open();
  ASSERT_TRUE(wait_until([&] { return handed_over.load(); }, milliseconds(900)))
      << "the hand-over must not wait out a whole second";
  loop.join();
  ASSERT_TRUE(harness.responses.wait_for(3));
  EXPECT_TRUE(wait_until([&] { return pool->is_idle(); }));
}

std::atomic<int> g_alive{0};

class CountedLeaf : public MibLeaf {
 public:
  explicit CountedLeaf(const char* oid) : MibLeaf(Oidx(oid), mib_read_only, new SnmpInt32(3)) { ++g_alive; }
  ~CountedLeaf() override { --g_alive; }
};

class CountedGroup : public MibGroup {
 public:
  explicit CountedGroup(const char* oid) : MibGroup(Oidx(oid)) { ++g_alive; }
  ~CountedGroup() override { --g_alive; }
};

class CountedTable : public MibTable {
 public:
  CountedTable() : MibTable(Oidx("1.3.6.1.4.1.60000.5.1"), kIntegerIndex, 1) {
    add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
    add_row(Oidx("1"))->get_nth(0)->set_value(1);
    ++g_alive;
  }
  ~CountedTable() override { --g_alive; }
};

TEST(MibLifecycleTest, DeletingTheMibJoinsWorkersAndDeletesEveryEntryOnce) {
  LogCapture log;
  ResponseCollector responses;
  auto* mib = new Mib();
  mib->set_response_sink(&responses);
  mib->set_thread_pool(new ThreadPool(2));

  auto* group = new CountedGroup("1.3.6.1.4.1.60000.1");
  group->add(new CountedLeaf("1.3.6.1.4.1.60000.1.1"));
  group->add(new CountedLeaf("1.3.6.1.4.1.60000.1.1"));
  group->add(new CountedLeaf("1.3.6.1.4.1.60000.1.2"));
  EXPECT_EQ(mib->add(group), group);
  EXPECT_EQ(group->objects().size(), 2u);
  MibEntry* table = mib->add(new CountedTable());
  EXPECT_EQ(table, mib->get(Oidx("1.3.6.1.4.1.60000.5.1")));
  EXPECT_EQ(mib->add(new CountedLeaf("1.3.6.1.4.1.60000.1.2")), nullptr);
  EXPECT_EQ(mib->add(new CountedLeaf("1.3.6.1.4.1.60000.5.1.1.1")), nullptr);
  EXPECT_EQ(mib->add(new CountedLeaf("1.3.6.1.4.1.60000")), nullptr);
  EXPECT_EQ(log.count(WARNING_LOG | 1, "refused"), 4);
  EXPECT_EQ(g_alive, 4);

  mib->init();
  for (int i = 0; i < 10; ++i) mib->process_request(make_request(make_bulk(0, 5, {"1.3.6.1.4.1.60000"})));
  delete mib;
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(responses.count(), 10u);
}

TEST(MibLifecycleTest, InitMakesFourWorkersOnlyWhenNoPoolWasGiven) {
  Mib given;
  auto* pool = new ThreadPool(2);
  given.set_thread_pool(pool);
  given.init();
  EXPECT_EQ(given.get_thread_pool(), pool);
  Mib bare;
  bare.init();
  ASSERT_NE(bare.get_thread_pool(), nullptr);
  EXPECT_EQ(bare.get_thread_pool()->size(), 4u);
}

TEST(RequestLockQueueTest, DeleteWithoutQueueDoesNothingAndSetsStillRun) {
  Request::delete_lock_queue();
  Request::init_lock_queue();
  Request::init_lock_queue();
  Request::delete_lock_queue();
  Request::delete_lock_queue();
  MibHarness harness;
  harness.mib.add(new DisplayStringLeaf(Oidx("1.3.6.1.2.1.1.4.0"), mib_read_write, new OctetStr("")));
  const OctetStr value("x");
  EXPECT_EQ(harness.ask(make_set({{"1.3.6.1.2.1.1.4.0", &value}})).error_status, 0);
}

// Both workers serve reads while a tick-like writer rebuilds a table under
// its lock and sets scalars under theirs; ThreadSanitizer checks the locking.
TEST(MibLockTest, WorkersAndATickWriterShareObjectsUnderTheirLocks) {
  Request::init_lock_queue();
  MibHarness harness;
  auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.6.7"), kIntegerIndex, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new OctetStr(""), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new SnmpInt32(0), value_mode_unset));
  harness.mib.add(table);
  auto* count = new MibLeaf(Oidx("1.3.6.1.4.1.60000.6.1"), mib_read_only, new SnmpInt32(0));
  harness.mib.add(count);
  auto* contact = new DisplayStringLeaf(Oidx("1.3.6.1.2.1.1.4.0"), mib_read_write, new OctetStr(""));
  harness.mib.add(contact);
  harness.mib.set_thread_pool(new ThreadPool(2));

  std::atomic<bool> stop{false};
  std::thread tick([&] {
    for (int round = 0; !stop; ++round) {
      {
        ThreadSynchronize hold(*table);
        table->clear();
        for (int i = 0; i < 20; ++i) {
          MibTableRow* row = table->add_row(table->get_next_avail_index());
          row->get_nth(0)->replace_value(new OctetStr("proc"));
          row->get_nth(1)->set_value(round);
        }
      }
      count->start_synch();
      count->set_value(round);
      count->end_synch();
    }
  });
  const OctetStr value("ops");
  const int requests = 200;
  for (int i = 0; i < requests; ++i) {
    switch (i % 4) {
      case 0:
        harness.mib.process_request(make_request(make_bulk(1, 30, {"1.3.6.1.4.1.60000.6.1", "1.3.6.1.4.1.60000.6"})));
        break;
      case 1:
        harness.mib.process_request(make_request(make_pdu(sNMP_PDU_GETNEXT, {"1.3.6.1.4.1.60000.6.7.1.5"})));
        break;
      case 2:
        harness.mib.process_request(make_request(make_pdu(sNMP_PDU_GET, {"1.3.6.1.4.1.60000.6.1", "1.3.6.1.2.1.1.4.0"})));
        break;
      default:
        harness.mib.process_request(make_request(make_set({{"1.3.6.1.2.1.1.4.0", &value}})));
        break;
    }
  }
  ASSERT_TRUE(harness.responses.wait_for(requests));
  stop = true;
  tick.join();
  Request::delete_lock_queue();
}

}  // namespace
