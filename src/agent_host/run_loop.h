// The receive loop and its refresh tick.
#pragma once

#include <cstdint>

// Milliseconds that must pass, strictly, between two refresh ticks.
constexpr std::uint64_t REFRESH_TICK_INTERVAL_MS = 2500;

// Whether a tick is due at nNowMs after the last one at nLastRefreshMs.
bool isRefreshDue(std::uint64_t nLastRefreshMs, std::uint64_t nNowMs);

// Serves requests for about nBudget seconds, running the refresh tick when it
// is due, and returns early once g_bStop is set. Only after initAgent succeeded.
void runAgent(int nBudget);
