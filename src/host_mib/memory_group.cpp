#include "host_mib/memory_group.h"

#include <utility>

#include "host_mib/agent_globals.h"
#include "host_mib/group_refresh.h"
#include "host_mib/mib_log.h"
#include "host_mib/units.h"

namespace zph_net {
namespace {

constexpr std::uint64_t kMemIntervalMs = 1000;
constexpr std::uint64_t kSwapIntervalMs = 1000;

}  // namespace

CMemoryGroup::CTotal::CTotal(CMemoryGroup* pGroup) : CMemScalar("1.3.6.1.4.1.60000.2.1", newZeroInteger(), pGroup) {}
CMemoryGroup::CTotal::~CTotal() = default;
CMemoryGroup::CUsed::CUsed(CMemoryGroup* pGroup) : CMemScalar("1.3.6.1.4.1.60000.2.2", newZeroInteger(), pGroup) {}
CMemoryGroup::CUsed::~CUsed() = default;
CMemoryGroup::CFree::CFree(CMemoryGroup* pGroup) : CMemScalar("1.3.6.1.4.1.60000.2.3", newZeroInteger(), pGroup) {}
CMemoryGroup::CFree::~CFree() = default;
CMemoryGroup::CPerc::CPerc(CMemoryGroup* pGroup) : CMemScalar("1.3.6.1.4.1.60000.2.4", newZeroInteger(), pGroup) {}
CMemoryGroup::CPerc::~CPerc() = default;
CMemoryGroup::CSwapTotal::CSwapTotal(CMemoryGroup* pGroup)
    : CSwapScalar("1.3.6.1.4.1.60000.2.5.1", newZeroInteger(), pGroup) {}
CMemoryGroup::CSwapTotal::~CSwapTotal() = default;
CMemoryGroup::CSwapUsed::CSwapUsed(CMemoryGroup* pGroup)
    : CSwapScalar("1.3.6.1.4.1.60000.2.5.2", newZeroInteger(), pGroup) {}
CMemoryGroup::CSwapUsed::~CSwapUsed() = default;
CMemoryGroup::CSwapFree::CSwapFree(CMemoryGroup* pGroup)
    : CSwapScalar("1.3.6.1.4.1.60000.2.5.3", newZeroInteger(), pGroup) {}
CMemoryGroup::CSwapFree::~CSwapFree() = default;
CMemoryGroup::CSwapPerc::CSwapPerc(CMemoryGroup* pGroup)
    : CSwapScalar("1.3.6.1.4.1.60000.2.5.4", newZeroInteger(), pGroup) {}
CMemoryGroup::CSwapPerc::~CSwapPerc() = default;

CMemoryGroup::CMemoryGroup(MillisecondClock clock)
    : MibGroup(Agentpp::Oidx("1.3.6.1.4.1.60000.2")),
      m_memThrottle(kMemIntervalMs, clock),
      m_swapThrottle(kSwapIntervalMs, std::move(clock)) {
  add(m_pTotal = new CTotal(this));
  add(m_pUsed = new CUsed(this));
  add(m_pFree = new CFree(this));
  add(m_pPerc = new CPerc(this));
  add(m_pSwapTotal = new CSwapTotal(this));
  add(m_pSwapUsed = new CSwapUsed(this));
  add(m_pSwapFree = new CSwapFree(this));
  add(m_pSwapPerc = new CSwapPerc(this));
}

// The scalars belong to the Mib once the group is registered; only forget them.
CMemoryGroup::~CMemoryGroup() {
  m_pTotal = nullptr;
  m_pUsed = nullptr;
  m_pFree = nullptr;
  m_pPerc = nullptr;
  m_pSwapTotal = nullptr;
  m_pSwapUsed = nullptr;
  m_pSwapFree = nullptr;
  m_pSwapPerc = nullptr;
}

void CMemoryGroup::updateMem() {
  refreshThrottled(*this, m_memThrottle, [this] { queryMem(); });
}

void CMemoryGroup::updateSwap() {
  refreshThrottled(*this, m_swapThrottle, [this] { querySwap(); });
}

void CMemoryGroup::queryMem() {
  sigar_mem_t mem{};
  if (!queryOk(sigar_mem_get(g_pSigar, &mem), "sigar_mem_get()")) return;
  m_pTotal->setLocked(megabytesOf(mem.total));
  m_pUsed->setLocked(megabytesOf(mem.actual_used));
  m_pFree->setLocked(megabytesOf(mem.actual_free));
  m_pPerc->setLocked(percentToPerc(mem.used_percent));
}

void CMemoryGroup::querySwap() {
  sigar_swap_t swap{};
  if (!queryOk(sigar_swap_get(g_pSigar, &swap), "sigar_swap_get()")) return;
  m_pSwapTotal->setLocked(megabytesOf(swap.total));
  m_pSwapUsed->setLocked(megabytesOf(swap.used));
  m_pSwapFree->setLocked(megabytesOf(swap.free));
  m_pSwapPerc->setLocked(static_cast<long>(
      calcPerc(static_cast<long long>(swap.used), static_cast<long long>(swap.total))));
}

}  // namespace zph_net
