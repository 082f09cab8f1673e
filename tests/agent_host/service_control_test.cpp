// Registration and removal of the service against the scripted service
// control manager: what is printed, the result, every call with its access
// mask, and the order in which handles are closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_host/service_control.h"
#include "fake_scm.h"

namespace {

using agent_test::FakeScm;
using agent_test::ScmScript;
using Calls = std::vector<std::string>;

const std::string OPEN_MANAGER = "OpenSCManagerA(null, null, 0xF003F)";
const std::string OPEN_TO_TEST = "OpenServiceA(manager, [zph_snmp_agent], 0x1)";
const std::string OPEN_TO_REMOVE = "OpenServiceA(manager, [zph_snmp_agent], 0x10024)";
const std::string CREATE =
    "CreateServiceA(manager, [zph_snmp_agent], [zph_snmp_agent], 0xF01FF, 0x10, 0x2, 0x1, "
    "[\"/opt/agent dir//hostprobe" HOSTPROBE_EXECUTABLE_SUFFIX "\" -s], null, null, null, null, null)";
const std::string DESCRIBE = "ChangeServiceConfig2A(created, 0x1, [The SNMP agent of ZPH.])";
const std::string QUERY = "QueryServiceStatus(service)";
const std::string STOP = "ControlService(service, 0x1)";
const std::string SLEEP = "sleep 500";
const std::string DELETE_SERVICE = "DeleteService(service)";
const std::string CLOSE_SERVICE = "CloseServiceHandle(service)";
const std::string CLOSE_CREATED = "CloseServiceHandle(created)";
const std::string CLOSE_MANAGER = "CloseServiceHandle(manager)";

const std::string NO_MANAGER = "OpenSCManager() failed. Need administrator rights.\n";
const std::string REGISTERED = "\nSuccessfully registered system service zph_snmp_agent.\n";
const std::string UNREGISTERED = "\nSuccessfully unregistered system service zph_snmp_agent.\n";
const std::string TIMEOUT = "Stop service timeout.\n";

Calls operator+(Calls head, const Calls& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// nQueries status polls with a 500 ms sleep between each two.
Calls polls(int nQueries) {
  Calls calls;
  for (int i = 0; i < nQueries; ++i) {
    if (i > 0) calls.push_back(SLEEP);
    calls.push_back(QUERY);
  }
  return calls;
}

struct Scenario {
  const char* name;
  ScmScript script;
  std::string output;
  bool bResult;
  Calls calls;
};

ScmScript script(void (*edit)(ScmScript&)) {
  ScmScript result;
  edit(result);
  return result;
}

void expectScenario(const Scenario& scenario, bool (*operation)(FakeScm&)) {
  FakeScm fake(scenario.script);
  platform::installScm(&fake);
  testing::internal::CaptureStdout();
  const bool bResult = operation(fake);
  const std::string output = testing::internal::GetCapturedStdout();
  platform::installScm(nullptr);
  EXPECT_EQ(output, scenario.output) << scenario.name;
  EXPECT_EQ(bResult, scenario.bResult) << scenario.name;
  EXPECT_EQ(fake.calls(), scenario.calls) << scenario.name;
  EXPECT_EQ(fake.openHandles(), 0u) << scenario.name;
}

TEST(ServiceControl, RegistrationScenarios) {
  const Scenario scenarios[] = {
      {"no service manager", script([](ScmScript& s) { s.bManager = false; }), NO_MANAGER, false,
       {OPEN_MANAGER}},
      {"the service exists", script([](ScmScript& s) { s.bServiceExists = true; }),
       "System service zph_snmp_agent already exists.\n", false,
       {OPEN_MANAGER, OPEN_TO_TEST, CLOSE_SERVICE, CLOSE_MANAGER}},
      {"creation fails", script([](ScmScript& s) { s.bCreate = false; }),
       "CreateService() failed. Need administrator rights.\n", false,
       {OPEN_MANAGER, OPEN_TO_TEST, CREATE, CLOSE_MANAGER}},
      {"the description fails", script([](ScmScript& s) { s.bDescription = false; }), "", false,
       {OPEN_MANAGER, OPEN_TO_TEST, CREATE, DESCRIBE, CLOSE_CREATED, CLOSE_MANAGER}},
      {"success", ScmScript(), REGISTERED, true,
       {OPEN_MANAGER, OPEN_TO_TEST, CREATE, DESCRIBE, CLOSE_CREATED, CLOSE_MANAGER}},
  };
  for (const Scenario& scenario : scenarios) {
    expectScenario(scenario, [](FakeScm&) { return registerServiceIn("/opt/agent dir/"); });
  }
}

TEST(ServiceControl, RemovalScenarios) {
  const Calls opened{OPEN_MANAGER, OPEN_TO_REMOVE, QUERY};
  const Calls closed{CLOSE_SERVICE, CLOSE_MANAGER};
  const Scenario scenarios[] = {
      {"no service manager", script([](ScmScript& s) { s.bManager = false; }), NO_MANAGER, false,
       {OPEN_MANAGER}},
      {"the service is missing", ScmScript(), "System service zph_snmp_agent not exists.\n", false,
       {OPEN_MANAGER, OPEN_TO_REMOVE, CLOSE_MANAGER}},
      {"the query fails", script([](ScmScript& s) { s.bServiceExists = true; s.bQuery = false; }),
       "QueryServiceStatus() failed.\n", false, opened + closed},
      {"already stopped: no stop request",
       script([](ScmScript& s) { s.bServiceExists = true; }), UNREGISTERED, true,
       opened + Calls{DELETE_SERVICE} + closed},
      {"stopped at the first poll",
       script([](ScmScript& s) { s.bServiceExists = true; s.dwState = SERVICE_RUNNING; }),
       UNREGISTERED, true, opened + Calls{STOP} + polls(1) + Calls{DELETE_SERVICE} + closed},
      {"stopped after 4 polls",
       script([](ScmScript& s) {
         s.bServiceExists = true; s.dwState = SERVICE_RUNNING; s.nStoppedAtPoll = 4;
       }),
       UNREGISTERED, true, opened + Calls{STOP} + polls(4) + Calls{DELETE_SERVICE} + closed},
      {"never stops: 30 sleeps, 31 queries, no delete",
       script([](ScmScript& s) {
         s.bServiceExists = true; s.dwState = SERVICE_RUNNING; s.nStoppedAtPoll = 0;
       }),
       TIMEOUT, false, opened + Calls{STOP} + polls(31) + closed},
      {"refuses the stop: timeout at once, no poll",
       script([](ScmScript& s) {
         s.bServiceExists = true; s.dwState = SERVICE_START_PENDING; s.bStopAccepted = false;
       }),
       TIMEOUT, false, opened + Calls{STOP} + closed},
      {"a poll query fails before it stopped",
       script([](ScmScript& s) {
         s.bServiceExists = true; s.dwState = SERVICE_RUNNING; s.nStoppedAtPoll = 3,
         s.nFailingPoll = 2;
       }),
       TIMEOUT, false, opened + Calls{STOP} + polls(2) + closed},
      {"delete fails", script([](ScmScript& s) { s.bServiceExists = true; s.bDelete = false; }),
       "DeleteService() failed.\n", false, opened + Calls{DELETE_SERVICE} + closed},
  };
  for (const Scenario& scenario : scenarios) {
    expectScenario(scenario, [](FakeScm& fake) { return unregisterServiceWith(fake); });
  }
}

// Until a backend is installed there is no service manager at all.
TEST(ServiceControl, WithoutAnInstalledBackendNothingOpens) {
  platform::installScm(nullptr);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(registerServiceIn("/opt/agent/"));
  EXPECT_FALSE(unregisterServiceWith(platform::threadSleeper()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), NO_MANAGER + NO_MANAGER);
}

}  // namespace
