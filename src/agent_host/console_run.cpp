#include "agent_host/console_run.h"

#include <cstdio>

#include "agent_host/agent_init.h"
#include "agent_host/agent_shutdown.h"
#include "agent_host/agent_state.h"
#include "agent_host/module_dir.h"
#include "agent_host/run_loop.h"
#include "platform/console_signals.h"

namespace {

constexpr int RUN_BUDGET_SECONDS = 10;

}  // namespace

void handleSigno(int nSigno) {
  platform::writeSignalNotice(nSigno);
  g_bStop.store(true);
}

void runAgentUntilStopped(const std::string& strDir) {
  if (initAgentIn(strDir)) {
    while (!g_bStop.load()) runAgent(RUN_BUDGET_SECONDS);
  } else {
    std::printf("Initialize failed, exit.\n");
  }
  shutdownAgent();
}

int exitCodeOfRun() { return g_bStop.load() ? 0 : 1; }

int runConsole() { return runConsoleIn(getModuleDir()); }

int runConsoleIn(const std::string& strDir) {
  platform::installConsoleStopHandler(handleSigno);
  runAgentUntilStopped(strDir);
  return exitCodeOfRun();
}
