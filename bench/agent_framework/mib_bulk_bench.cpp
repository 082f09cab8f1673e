// GetBulk walks of a table, in process, without sockets: each response is
// served through the VACM view check and encoded as the request list sends
// it. Prints the variables served and the time per variable; run it under
// callgrind to count instructions per variable.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "agent_framework/mib.h"
#include "agent_framework/mib_table.h"
#include "agent_framework/request_list.h"
#include "agent_framework/vacm.h"
#include "bench_table.h"

namespace {

using namespace Agentpp;

const char* const kTableOid = "1.3.6.1.4.1.60000.4.1";

VacmResult view_check(const Vacm* vacm, const OctetStr& view_name, const Oid& oid) {
  return vacm->isInMibView(view_name, oid);
}

// Notes where a response ends, then encodes it as the agent does (without a
// socket nothing is sent).
class WalkSink : public RequestList {
 public:
  void send_response(Request* req) override {
    const std::vector<Vb>& vbs = req->response().vbs;
    served = static_cast<long>(vbs.size());
    last = vbs.empty() ? Oid() : vbs.back().get_oid();
    RequestList::send_response(req);
  }
  long served = 0;
  Oid last;
};

// One bulk walk of the table; returns the variables served.
long bulk_walk(Mib& mib, WalkSink& sink, const Vacm& vacm, const Oid& start, int repetitions) {
  Pdu pdu;
  pdu.type = sNMP_PDU_GETBULK;
  pdu.error_status = 0;
  pdu.error_index = repetitions;
  pdu.vbs.emplace_back(start);
  long seen = 0;
  for (;;) {
    Request req(pdu, Snmp_pp::version2c);
    req.set_view("all", &vacm, &view_check);
    req.set_vb_budget(kAgentMaxMessageSize - 32 - 6);
    mib.serve(&req);
    if (sink.served == 0 || !start.is_root_of(sink.last)) return seen;
    seen += sink.served;
    pdu.vbs[0].set_oid(sink.last);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int walks = argc > 2 ? std::atoi(argv[2]) : 20;
  const int repetitions = argc > 3 ? std::atoi(argv[3]) : 25;
  Mib mib;
  Vacm vacm(mib);
  vacm.addNewView("all", Oidx("1.3.6.1"), "", view_included, storageType_volatile);
  mib.add(bench::make_bench_table(rows, "/usr/sbin/process-"));
  WalkSink sink;
  mib.set_request_list(&sink);
  long seen = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < walks; ++i) seen += bulk_walk(mib, sink, vacm, Oid(kTableOid), repetitions);
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf("rows=%d walks=%d max_repetitions=%d variables=%ld ns_per_variable=%.0f\n", rows, walks, repetitions,
              seen, ns / static_cast<double>(seen));
  return 0;
}
