// libFuzzer target: any datagram goes through the request list's checks and,
// when accepted, through the test agent's MIB and the response encoding,
// without a fault, a hang or a leak.
#include <cstddef>
#include <cstdint>

#include "snmp/log.h"
#include "test_agent.h"

namespace {

using namespace Agentpp;

struct FuzzAgent {
  FuzzAgent() : vacm(mib) {
    Snmp_pp::DefaultLog::log()->set_filter(Snmp_pp::WARNING_LOG, Snmp_pp::LOG_CLASS_OFF);
    hp_test::populate_test_mib(mib, 3);
    hp_test::add_v1v2c_access(vacm);
    list.set_vacm(&vacm);
    mib.set_request_list(&list);
    mib.set_persistent_folder("");
  }

  Mib mib;  // without workers: each request is served on the fuzzer's thread
  Vacm vacm;
  RequestList list;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzAgent* agent = new FuzzAgent();
  Request* req = agent->list.make_request(data, size, Snmp_pp::UdpAddress::loopback(161));
  if (req != nullptr) agent->mib.process_request(req);
  return 0;
}
