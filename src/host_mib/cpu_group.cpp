#include "host_mib/cpu_group.h"

#include <utility>

#include "host_mib/agent_globals.h"
#include "host_mib/group_refresh.h"
#include "host_mib/host_list.h"
#include "host_mib/mib_log.h"
#include "host_mib/units.h"

namespace zph_net {
namespace {

constexpr std::uint64_t kCpuInfoIntervalMs = 10000;

}  // namespace

CCpuGroup::CCount::CCount(CCpuGroup* pGroup) : CInfoScalar("1.3.6.1.4.1.60000.1.1", newZeroInteger(), pGroup) {}
CCpuGroup::CCount::~CCount() = default;
CCpuGroup::CMhz::CMhz(CCpuGroup* pGroup) : CInfoScalar("1.3.6.1.4.1.60000.1.2", newZeroInteger(), pGroup) {}
CCpuGroup::CMhz::~CMhz() = default;
CCpuGroup::CVendor::CVendor(CCpuGroup* pGroup) : CInfoScalar("1.3.6.1.4.1.60000.1.3", newEmptyText(), pGroup) {}
CCpuGroup::CVendor::~CVendor() = default;
CCpuGroup::CModel::CModel(CCpuGroup* pGroup) : CInfoScalar("1.3.6.1.4.1.60000.1.4", newEmptyText(), pGroup) {}
CCpuGroup::CModel::~CModel() = default;
CCpuGroup::CUsageComb::CUsageComb() : CReadOnlyScalar("1.3.6.1.4.1.60000.1.5.1", newZeroInteger()) {}
CCpuGroup::CUsageComb::~CUsageComb() = default;
CCpuGroup::CUsageUser::CUsageUser() : CReadOnlyScalar("1.3.6.1.4.1.60000.1.5.2", newZeroInteger()) {}
CCpuGroup::CUsageUser::~CUsageUser() = default;
CCpuGroup::CUsageSys::CUsageSys() : CReadOnlyScalar("1.3.6.1.4.1.60000.1.5.3", newZeroInteger()) {}
CCpuGroup::CUsageSys::~CUsageSys() = default;
CCpuGroup::CUsageIdle::CUsageIdle() : CReadOnlyScalar("1.3.6.1.4.1.60000.1.5.4", newZeroInteger()) {}
CCpuGroup::CUsageIdle::~CUsageIdle() = default;

CCpuGroup::CCpuGroup(MillisecondClock clock)
    : MibGroup(Agentpp::Oidx("1.3.6.1.4.1.60000.1")), m_infoThrottle(kCpuInfoIntervalMs, std::move(clock)) {
  add(m_pCount = new CCount(this));
  add(m_pMhz = new CMhz(this));
  add(m_pVendor = new CVendor(this));
  add(m_pModel = new CModel(this));
  add(m_pUsageComb = new CUsageComb());
  add(m_pUsageUser = new CUsageUser());
  add(m_pUsageSys = new CUsageSys());
  add(m_pUsageIdle = new CUsageIdle());
}

// The scalars belong to the Mib once the group is registered; only forget them.
CCpuGroup::~CCpuGroup() {
  m_pPrevCpu.reset();
  m_pCount = nullptr;
  m_pMhz = nullptr;
  m_pVendor = nullptr;
  m_pModel = nullptr;
  m_pUsageComb = nullptr;
  m_pUsageUser = nullptr;
  m_pUsageSys = nullptr;
  m_pUsageIdle = nullptr;
}

void CCpuGroup::updateCpuInfo() {
  refreshThrottled(*this, m_infoThrottle, [this] { queryCpuInfo(); });
}

void CCpuGroup::queryCpuInfo() {
  visitHostList("sigar_cpu_info_list_get()", sigar_cpu_info_list_get, sigar_cpu_info_list_destroy,
                [this](const sigar_cpu_info_list_t& list) { publishCpuInfo(list); });
}

void CCpuGroup::publishCpuInfo(const sigar_cpu_info_list_t& list) {
  m_pCount->setLocked(static_cast<long>(list.number));
  if (list.number == 0) return;
  const sigar_cpu_info_t& first = list.data[0];
  m_pMhz->setLocked(first.mhz);
  m_pVendor->replaceLocked(new Snmp_pp::OctetStr(first.vendor));
  m_pModel->replaceLocked(new Snmp_pp::OctetStr(first.model));
}

void CCpuGroup::updateCpuUsage() {
  if (!m_pPrevCpu) {
    takeFirstSample();
    return;
  }
  sigar_cpu_t cur{};
  int nStatus = sigar_cpu_get(g_pSigar, &cur);
  if (nStatus != SIGAR_OK) {
    logUser(LOG_LEVEL_FAILURE, "sigar_cpu_get()", nStatus);
    return;
  }
  sigar_cpu_perc_t perc{};
  nStatus = sigar_cpu_perc_calculate(m_pPrevCpu.get(), &cur, &perc);
  if (nStatus != SIGAR_OK) {
    logUser(LOG_LEVEL_FAILURE, "sigar_cpu_perc_calculate()", nStatus);
  } else {
    publishUsage(perc);
  }
  *m_pPrevCpu = cur;
}

void CCpuGroup::takeFirstSample() {
  m_pPrevCpu.reset(new sigar_cpu_t{});
  const int nStatus = sigar_cpu_get(g_pSigar, m_pPrevCpu.get());
  if (nStatus == SIGAR_OK) return;
  logUser(LOG_LEVEL_FAILURE, "sigar_cpu_get()", nStatus);
  m_pPrevCpu.reset();
}

void CCpuGroup::publishUsage(const sigar_cpu_perc_t& perc) {
  m_pUsageComb->setLocked(fractionToPerc(perc.combined));
  m_pUsageUser->setLocked(fractionToPerc(perc.user));
  m_pUsageSys->setLocked(fractionToPerc(perc.sys));
  m_pUsageIdle->setLocked(fractionToPerc(perc.idle));
}

}  // namespace zph_net
