// Get-next walks of tables of growing size, in process: the time per
// variable stays nearly flat when lookups and row searches are O(log n).
// Prints one line per table size.
#include <chrono>
#include <cstdio>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/mib_table.h"

namespace {

using namespace Agentpp;

// n rows of an integer, a text and a Counter64 under 1.3.6.1.4.1.60000.4.1.
MibTable* make_bench_table(int rows) {
  static const index_info index[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
  auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), index, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr(""), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(3), mib_read_only, new Counter64(0), value_mode_unset));
  for (int i = 0; i < rows; ++i) {
    MibTableRow* row = table->add_row(table->get_next_avail_index());
    row->get_nth(0)->set_value(i + 1);
    row->get_nth(1)->replace_value(new OctetStr(("row " + std::to_string(i + 1)).c_str()));
    row->get_nth(2)->replace_value(new Counter64(1000000ULL * static_cast<unsigned>(i)));
  }
  return table;
}

// Walks the whole table with get-next; returns the variables seen.
long walk(Mib& mib, const Oid& start) {
  Pdu pdu;
  pdu.type = sNMP_PDU_GETNEXT;
  pdu.vbs.emplace_back(start);
  long seen = 0;
  for (;;) {
    Request req(pdu, Snmp_pp::version2c);
    mib.serve(&req);
    const Vb& vb = req.response().vbs[0];
    if (vb.get_syntax() == sNMP_SYNTAX_ENDOFMIBVIEW || !start.is_root_of(vb.get_oid())) return seen;
    pdu.vbs[0].set_oid(vb.get_oid());
    ++seen;
  }
}

}  // namespace

int main() {
  for (int rows : {2000, 20000, 200000}) {
    Mib mib;
    // Other objects around the table, so the MIB-wide lookup has work too.
    for (unsigned i = 1; i <= 5000; ++i) {
      Oidx oid("1.3.6.1.4.1.60000.1");
      oid += i;
      mib.add(new MibLeaf(oid, mib_read_only, new SnmpInt32(static_cast<std::int32_t>(i))));
    }
    mib.add(make_bench_table(rows));
    const auto start = std::chrono::steady_clock::now();
    const long seen = walk(mib, Oid("1.3.6.1.4.1.60000.4.1"));
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows=%d variables=%ld ns_per_getnext=%.0f\n", rows, seen, ns / static_cast<double>(seen));
  }
  return 0;
}
