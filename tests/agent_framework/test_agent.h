// A small agent for tests: a Mib with two workers, a request list on a UDP
// port (by default one the system chooses), the system and snmp groups, the
// SNMPv1/v2c rows of the VACM (on request also SNMPv3 users), and a few
// groups shaped like the host metrics MIB. A thread runs the receive loop
// until the agent goes.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "agent_framework/mib.h"
#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"
#include "agent_framework/mib_table.h"
#include "agent_framework/request_list.h"
#include "agent_framework/snmp_engine_id.h"
#include "agent_framework/snmp_group.h"
#include "agent_framework/snmpx.h"
#include "agent_framework/system_group.h"
#include "agent_framework/usm_mib.h"
#include "agent_framework/usm_user_table.h"
#include "agent_framework/vacm.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"

namespace hp_test {

using namespace Agentpp;

constexpr const char* kTestCommunity = "public";

// Scalars without ".0" that count their reads, like the memory group.
class RefreshedGroup : public MibGroup {
 public:
  class Reads : public MibLeaf {
   public:
    explicit Reads(const char* oid) : MibLeaf(Oidx(oid), mib_read_only, new SnmpInt32(0)) {}
    void get_request(Request* req, int ind) override {
      end_synch();
      start_synch();
      set_value(++reads_);
      MibLeaf::get_request(req, ind);
    }

   private:
    long reads_ = 0;
  };

  RefreshedGroup() : MibGroup(Oidx("1.3.6.1.4.1.60000.2")) {
    add(new Reads("1.3.6.1.4.1.60000.2.1"));
    add(new MibLeaf(Oidx("1.3.6.1.4.1.60000.2.2"), mib_read_only, new OctetStr("")));
    add(new MibLeaf(Oidx("1.3.6.1.4.1.60000.2.3"), mib_read_only, new Counter64(1234567890123ULL)));
    add(new MibLeaf(Oidx("1.3.6.1.4.1.60000.2.9"), mib_read_only, new OctetStr(std::string(40000, 'x'))));
  }
};

// An integer-indexed table rebuilt in update: three rows, the second one's
// name unset, a Counter64 column.
class RebuiltTable : public MibTable {
 public:
  static constexpr index_info kIndex[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
  explicit RebuiltTable(int rows) : MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), kIndex, 1), rows_(rows) {
    add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
    add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr(""), value_mode_unset));
    add_col(new MibLeaf(Oidx::from_subid(3), mib_read_only, new Counter64(0), value_mode_unset));
  }
  void update(Request*) override {
    ThreadSynchronize hold(*this);
    clear();
    for (int i = 0; i < rows_; ++i) {
      MibTableRow* row = add_row(get_next_avail_index());
      row->get_nth(0)->set_value(static_cast<long>(row->get_index().last()));
      if (i != 1) row->get_nth(1)->replace_value(new OctetStr(("disk" + std::to_string(i)).c_str()));
      row->get_nth(2)->replace_value(new Counter64(1000 + i));
    }
  }

 private:
  int rows_;
};

// A table with three-part indexes under a one-part description.
class ChecksumTable : public MibTable {
 public:
  static constexpr index_info kIndex[] = {{sNMP_SYNTAX_OID, false, 1, 1}};
  ChecksumTable() : MibTable(Oidx("1.3.6.1.4.1.60000.6.7"), kIndex, 1) {
    add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new OctetStr(""), value_mode_unset));
    for (const char* index : {"3000000000.0.0", "5.17.1", "5.17.0"}) {
      add_row(Oidx(index))->get_nth(0)->replace_value(new OctetStr(index));
    }
  }
};

// The system and snmp groups and the test groups above.
inline void populate_test_mib(Mib& mib, int rows) {
  mib.add(new sysGroup("Agent of ZEPHO", Oidx("1.3.6.1.4.1.60000"), 10));
  mib.add(new snmpGroup());
  mib.add(new RefreshedGroup());
  auto* tables = new MibGroup(Oidx("1.3.6.1.4.1.60000.4"));
  tables->add(new RebuiltTable(rows));
  mib.add(tables);
  mib.add(new ChecksumTable());
}

// The SNMPv1/v2c rows of the agent's VACM: contexts "" and "other", the
// community in "v1v2group", its two access entries and "commonView".
inline void add_v1v2c_access(Vacm& vacm) {
  vacm.addNewContext(OctetStr(""));
  vacm.addNewContext(OctetStr("other"));
  vacm.addNewGroup(2, OctetStr(kTestCommunity), OctetStr("v1v2group"), storageType_volatile);
  vacm.addNewGroup(1, OctetStr(kTestCommunity), OctetStr("v1v2group"), storageType_volatile);
  for (int model : {2, 1}) {
    vacm.addNewAccessEntry(OctetStr("v1v2group"), OctetStr(""), model, 1, match_exact, OctetStr("commonView"),
                           OctetStr(""), OctetStr("commonView"), storageType_nonVolatile);
  }
  vacm.addNewView(OctetStr("commonView"), Oidx("1.3.6.1.2"), OctetStr(""), view_included, storageType_nonVolatile);
  vacm.addNewView(OctetStr("commonView"), Oidx("1.3.6.1.4"), OctetStr(""), view_included, storageType_nonVolatile);
}

// The SNMPv3 users of the test agent: "guest" without security and an
// authPriv user with HMAC-SHA and DES, both reading "commonView". The pass
// phrases are test values.
constexpr const char* kGuestUser = "guest";
constexpr const char* kPrivUser = "admin";
constexpr const char* kPrivUserAuth = "test-auth-phrase";
constexpr const char* kPrivUserPriv = "test-priv-phrase";

inline void add_usm_users(Mib& mib, const OctetStr& engine_id) {
  auto* users = new UsmUserTable();
  users->addNewRow(kGuestUser, SNMP_AUTHPROTOCOL_NONE, SNMP_PRIVPROTOCOL_NONE, "", "", engine_id, false);
  users->addNewRow(kPrivUser, SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_DES, kPrivUserAuth, kPrivUserPriv,
                   engine_id, false);
  mib.add(new usm_mib(users));
}

inline void add_usm_access(Vacm& vacm) {
  vacm.addNewGroup(SNMP_SECURITY_MODEL_USM, kGuestUser, kGuestUser, storageType_volatile);
  vacm.addNewGroup(SNMP_SECURITY_MODEL_USM, kPrivUser, kPrivUser, storageType_volatile);
  vacm.addNewAccessEntry(kGuestUser, "", SNMP_SECURITY_MODEL_USM, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, match_exact,
                         "commonView", "", "commonView", storageType_nonVolatile);
  vacm.addNewAccessEntry(kPrivUser, "", SNMP_SECURITY_MODEL_USM, SNMP_SECURITY_LEVEL_AUTH_PRIV, match_exact,
                         "commonView", "", "commonView", storageType_nonVolatile);
}

class TestAgent {
 public:
  // rows: rows of the rebuilt table; port: 0 lets the system choose; with_v3:
  // also serve SNMPv3 with the users above.
  explicit TestAgent(int rows = 3, u_short port = 0, bool with_v3 = false) {
    snmpx_ = new Snmpx(bind_status_, port);
    mib_ = new Mib();
    mib_->set_thread_pool(new ThreadPool(2));
    list_ = new RequestList();
    Request::init_lock_queue();
    mib_->set_request_list(list_);
    list_->set_snmp(snmpx_);
    populate_test_mib(*mib_, rows);
    if (with_v3) add_v3(port);
    vacm_ = new Vacm(*mib_);
    add_v1v2c_access(*vacm_);
    if (v3mp_ != nullptr) add_usm_access(*vacm_);
    list_->set_vacm(vacm_);
    mib_->set_persistent_folder("");
    mib_->init();
    loop_ = std::thread([this] { run(); });
  }

  ~TestAgent() {
    stop_ = true;
    loop_.join();
    while (!mib_->get_thread_pool()->is_idle()) Thread::sleep(10);
    delete mib_;
    delete list_;
    Request::delete_lock_queue();
    delete snmpx_;
    delete v3mp_;
    delete vacm_;
  }

  TestAgent(const TestAgent&) = delete;
  TestAgent& operator=(const TestAgent&) = delete;

  // Whether the transport holds its port; a negative Snmp_pp::UdpStatus when not.
  int bind_status() const { return bind_status_; }
  int port() const { return snmpx_->get_port(); }

 private:
  void run() {
    while (!stop_) {
      Request* req = list_->receive(0);
      if (req != nullptr) {
        mib_->process_request(req);
      } else {
        mib_->cleanup();
        Thread::sleep(2);
      }
    }
  }

  void add_v3(u_short port) {
    int status = 0;
    v3mp_ = new v3MP(SnmpEngineID::create_engine_id(port), 1, status);
    list_->set_v3mp(v3mp_);
    add_usm_users(*mib_, v3mp_->get_local_engine_id());
  }

  int bind_status_ = -1;
  Snmpx* snmpx_ = nullptr;
  v3MP* v3mp_ = nullptr;
  Mib* mib_ = nullptr;
  RequestList* list_ = nullptr;
  Vacm* vacm_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread loop_;
};

// Runs one Net-SNMP command against the agent and returns what it printed
// (standard output and error together). One try of one second unless options
// say otherwise.
inline std::string run_tool(const std::string& tool, const std::string& options, int port, const std::string& operands) {
  const std::string command = "env HOME=/nonexistent SNMPCONFPATH=/nonexistent " + tool +
                              " -On -m '' -M /dev/null -r 0 -t 1 " + options + " 127.0.0.1:" +
                              std::to_string(port) + " " + operands + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

}  // namespace hp_test
