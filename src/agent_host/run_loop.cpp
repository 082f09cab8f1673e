#include "agent_host/run_loop.h"

#include <chrono>

#include "agent_framework/mib.h"
#include "agent_framework/request.h"
#include "agent_framework/request_list.h"
#include "agent_host/agent_state.h"
#include "host_mib/cpu_group.h"
#include "host_mib/process_group.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t millisecondsSinceEpoch(Clock::time_point tNow) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(tNow.time_since_epoch()).count());
}

// The time is stored first, so the next tick is due one interval after this
// one began, however long the refresh takes.
void refreshWhenDue(Clock::time_point tNow) {
  const std::uint64_t nNowMs = millisecondsSinceEpoch(tNow);
  if (!isRefreshDue(g_nLastRefresh, nNowMs)) return;
  g_nLastRefresh = nNowMs;
  g_pCpuGroup->updateCpuUsage();
  g_pProcessGroup->updateProcesses();
}

int remainingBudget(int nBudget, Clock::time_point tStart, Clock::time_point tNow) {
  const auto nElapsed = std::chrono::duration_cast<std::chrono::seconds>(tNow - tStart).count();
  return nBudget - static_cast<int>(nElapsed);
}

void serveOneRequest(int nWaitSeconds) {
  if (Agentpp::Request* pRequest = g_pReqList->receive(nWaitSeconds)) {
    g_pMib->process_request(pRequest);
  } else {
    g_pMib->cleanup();
  }
}

}  // namespace

bool isRefreshDue(std::uint64_t nLastRefreshMs, std::uint64_t nNowMs) {
  return nLastRefreshMs + REFRESH_TICK_INTERVAL_MS < nNowMs;
}

void runAgent(int nBudget) {
  const Clock::time_point tStart = Clock::now();
  int nRemaining = 0;
  do {
    const Clock::time_point tNow = Clock::now();
    refreshWhenDue(tNow);
    nRemaining = remainingBudget(nBudget, tStart, tNow);
    serveOneRequest(nRemaining > 0 ? 1 : 0);
  } while (!g_bStop.load() && nRemaining > 0);
}
