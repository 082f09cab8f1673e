// What the host MIB tests share: the scripted host behind g_pSigar, groups
// that are not registered with a Mib, and reads made the way the framework
// makes them (under the object's own lock).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent_framework/mib.h"
#include "agent_framework/mib_group.h"
#include "agent_framework/mib_leaf.h"
#include "agent_framework/mib_table.h"
#include "agent_framework/request.h"
#include "fake_clock.h"
#include "host_mib/agent_globals.h"
#include "log_capture.h"
#include "snmp/pdu.h"
#include "sysinfo/fake/fake_host.h"

namespace zph_net::test {

using hp::sysinfo::fake::Call;
using hp::sysinfo::fake::FakeHost;

inline unsigned long callsOf(Call call) { return FakeHost::instance().calls(call); }

// A fresh script and an open handle in g_pSigar for the life of the object.
class ScriptedHost {
 public:
  ScriptedHost() {
    FakeHost::instance().reset();
    EXPECT_EQ(sigar_open(&g_pSigar), SIGAR_OK);
  }
  ~ScriptedHost() {
    sigar_close(g_pSigar);
    g_pSigar = nullptr;
  }
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  FakeHost::Editor edit() { return FakeHost::instance().edit(); }
};

// Stands in for the Mib that would own the group and its objects.
template <class TGroup>
class OwnedGroup {
 public:
  explicit OwnedGroup(TGroup* pGroup) : m_pGroup(pGroup) {}
  ~OwnedGroup() {
    const std::vector<Agentpp::MibEntry*> objects = m_pGroup->objects();
    delete m_pGroup;
    for (Agentpp::MibEntry* pObject : objects) delete pObject;
  }
  OwnedGroup(const OwnedGroup&) = delete;
  OwnedGroup& operator=(const OwnedGroup&) = delete;

  TGroup* operator->() const { return m_pGroup; }
  TGroup& operator*() const { return *m_pGroup; }

  // The group's object registered under exactly this OID.
  Agentpp::MibEntry& object(const char* pszOid) const {
    for (Agentpp::MibEntry* pObject : m_pGroup->objects()) {
      if (pObject->key() == Agentpp::Oidx(pszOid)) return *pObject;
    }
    ADD_FAILURE() << "no object at " << pszOid;
    return *m_pGroup;
  }

 private:
  TGroup* m_pGroup;
};

// One group on a fresh scripted host, with the log captured and a clock of
// its own: the set-up of one case of a table of cases.
template <class TGroup>
struct ScriptedGroup {
  explicit ScriptedGroup(std::uint64_t nStartMs = 100000) : clock(nStartMs), group(new TGroup(clock.source())) {}

  ScriptedHost host;
  LogCapture log;
  FakeClock clock;
  OwnedGroup<TGroup> group;
};

// A get of one name, served by the object as the framework serves it: under
// the object's lock, which the object must still hold when it answers.
inline Snmp_pp::Vb getFrom(Agentpp::MibEntry& object, const char* pszName) {
  Snmp_pp::Pdu pdu;
  pdu.type = Snmp_pp::sNMP_PDU_GET;
  pdu.vbs.emplace_back(Snmp_pp::Oid(pszName));
  Agentpp::Request request(pdu, Agentpp::version2c);
  object.start_synch();
  object.serve_get(&request, 0);
  EXPECT_TRUE(object.is_held_by_caller()) << pszName << ": lock given up and not taken again";
  object.end_synch();
  return request.get_response_vb(0);
}

// Each row as "<index>: <cell> <cell> ...", "-" for a cell never set.
inline std::vector<std::string> rowsOf(const Agentpp::MibTable& table) {
  std::vector<std::string> rows;
  for (const auto& entry : table.rows()) {
    std::string strRow = entry.first.get_printable() + ":";
    for (int n = 0; n < entry.second->size(); ++n) {
      const Agentpp::MibLeaf* pCell = entry.second->get_nth(n);
      strRow += " " + (pCell->is_set() ? pCell->get_value().get_printable() : std::string("-"));
    }
    rows.push_back(strRow);
  }
  return rows;
}

// One variable of a request served through the Mib on the calling thread, as a
// worker serves it (the Mib calls a table's update before it looks inside).
inline Snmp_pp::Vb serveOne(Agentpp::Mib& mib, unsigned char nType, const Snmp_pp::Oid& name) {
  Snmp_pp::Pdu pdu;
  pdu.type = nType;
  pdu.vbs.emplace_back(name);
  Agentpp::Request request(pdu, Agentpp::version2c);
  mib.serve(&request);
  return request.get_response_vb(0);
}

inline std::string printed(const Snmp_pp::Vb& vb) {
  if (Snmp_pp::is_exception_syntax(vb.get_syntax())) return "exception " + std::to_string(vb.get_syntax());
  return vb.get_value().get_printable();
}

}  // namespace zph_net::test
