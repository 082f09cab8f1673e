// A framework agent for the bulk-walk comparison: the system and snmp groups
// and one table of 2,000 rows shaped like the Host Resources MIB's
// hrSWRunEntry (index, name, id, path, parameters, type, status) under a
// private OID, readable with one community. Prints "port <n>" once it
// listens; runs until SIGINT or SIGTERM, or at most --seconds.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/mib_table.h"
#include "agent_framework/request_list.h"
#include "agent_framework/snmp_group.h"
#include "agent_framework/snmpx.h"
#include "agent_framework/system_group.h"
#include "agent_framework/vacm.h"

namespace {

using namespace Agentpp;

constexpr const char* kTableEntry = "1.3.6.1.4.1.60000.99.1";

std::atomic<bool> g_stop{false};

void request_stop(int) { g_stop = true; }

void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

struct AgentSettings {
  u_short port = 0;  // 0: any free port
  int rows = 2000;
  std::string community = "public";
  long seconds = 600;
};

bool parse_settings(int argc, char** argv, AgentSettings& s) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* name = argv[i];
    const char* value = argv[i + 1];
    if (std::strcmp(name, "--port") == 0) s.port = static_cast<u_short>(std::atoi(value));
    else if (std::strcmp(name, "--rows") == 0) s.rows = std::atoi(value);
    else if (std::strcmp(name, "--community") == 0) s.community = value;
    else if (std::strcmp(name, "--seconds") == 0) s.seconds = std::atol(value);
    else return false;
  }
  return argc % 2 == 1 && s.rows > 0 && s.seconds > 0;
}

MibTable* make_run_table(int rows) {
  static const index_info index[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
  auto* table = new MibTable(Oidx(kTableEntry), index, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0)));
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr("")));
  table->add_col(new MibLeaf(Oidx::from_subid(3), mib_read_only, new Oid("0.0")));
  table->add_col(new MibLeaf(Oidx::from_subid(4), mib_read_only, new OctetStr("")));
  table->add_col(new MibLeaf(Oidx::from_subid(5), mib_read_only, new OctetStr("")));
  table->add_col(new MibLeaf(Oidx::from_subid(6), mib_read_only, new SnmpInt32(0)));
  table->add_col(new MibLeaf(Oidx::from_subid(7), mib_read_only, new SnmpInt32(0)));
  for (int i = 1; i <= rows; ++i) {
    MibTableRow* row = table->add_row(Oidx::from_subid(static_cast<std::uint32_t>(100000 + i)));
    row->get_nth(0)->set_value(100000 + i);
    row->get_nth(1)->replace_value(new OctetStr("sleep"));
    row->get_nth(2)->replace_value(new Oid("0.0"));
    row->get_nth(3)->replace_value(new OctetStr("/usr/bin/sleep"));
    row->get_nth(4)->replace_value(new OctetStr("600"));
    row->get_nth(5)->set_value(4);  // application
    row->get_nth(6)->set_value(2);  // runnable
  }
  return table;
}

void grant_community(Vacm& vacm, const std::string& community) {
  vacm.addNewContext(OctetStr(""));
  for (int model : {SNMP_SECURITY_MODEL_V1, SNMP_SECURITY_MODEL_V2}) {
    vacm.addNewGroup(model, OctetStr(community.c_str()), OctetStr("benchGroup"), storageType_volatile);
    vacm.addNewAccessEntry(OctetStr("benchGroup"), OctetStr(""), model, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV,
                           match_exact, OctetStr("benchView"), OctetStr(""), OctetStr("benchView"),
                           storageType_volatile);
  }
  vacm.addNewView(OctetStr("benchView"), Oidx("1.3.6.1.2"), OctetStr(""), view_included, storageType_volatile);
  vacm.addNewView(OctetStr("benchView"), Oidx("1.3.6.1.4"), OctetStr(""), view_included, storageType_volatile);
}

// Receives until stopped or out of time, handing each request to the workers.
void serve(RequestList& list, Mib& mib, long seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!g_stop && std::chrono::steady_clock::now() < end) {
    Request* req = list.receive(1);
    if (req != nullptr) {
      mib.process_request(req);
    } else {
      mib.cleanup();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  AgentSettings settings;
  if (!parse_settings(argc, argv, settings)) {
    std::fprintf(stderr, "usage: table_walk_agent [--port P] [--rows N] [--community C] [--seconds S]\n");
    return 2;
  }
  install_stop_handlers();
  int status = -1;
  auto* snmpx = new Snmpx(status, settings.port);
  if (status != 0) {
    std::fprintf(stderr, "table_walk_agent: cannot listen on port %u (%d)\n", settings.port, status);
    delete snmpx;
    return 1;
  }
  auto* mib = new Mib();
  mib->set_thread_pool(new ThreadPool(2));
  auto* list = new RequestList();
  Request::init_lock_queue();
  mib->set_request_list(list);
  list->set_snmp(snmpx);
  mib->add(new sysGroup("table walk bench agent", Oidx("1.3.6.1.4.1.60000"), 10));
  mib->add(new snmpGroup());
  mib->add(make_run_table(settings.rows));
  auto* vacm = new Vacm(*mib);
  grant_community(*vacm, settings.community);
  list->set_vacm(vacm);
  mib->set_persistent_folder("");
  mib->init();
  std::printf("port %u\n", snmpx->get_port());
  std::fflush(stdout);

  serve(*list, *mib, settings.seconds);

  while (!mib->get_thread_pool()->is_idle()) Thread::sleep(100);
  delete mib;
  delete list;
  Request::delete_lock_queue();
  delete snmpx;
  delete vacm;
  return 0;
}
