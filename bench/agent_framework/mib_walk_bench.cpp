// Get-next walks of tables of growing size, in process: the time per
// variable stays nearly flat when lookups and row searches are O(log n).
// Prints one line per table size.
#include <chrono>
#include <cstdio>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/mib_table.h"
#include "bench_table.h"

namespace {

using namespace Agentpp;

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
    mib.add(bench::make_bench_table(rows, "row "));
    const auto start = std::chrono::steady_clock::now();
    const long seen = walk(mib, Oid("1.3.6.1.4.1.60000.4.1"));
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows=%d variables=%ld ns_per_getnext=%.0f\n", rows, seen, ns / static_cast<double>(seen));
  }
  return 0;
}
