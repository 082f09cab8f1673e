// The CPU group under 1.3.6.1.4.1.60000.1: processor count, MHz, vendor and
// model, refreshed on read at most every 10 s, and the busy, user, system and
// idle shares between the last two samples of the refresh tick.
#pragma once

#include <memory>

#include "agent_framework/mib_group.h"
#include "host_mib/read_only_scalar.h"
#include "host_mib/refresh_on_read_scalar.h"
#include "host_mib/refresh_throttle.h"
#include "sysinfo/sigar.h"

namespace zph_net {

class CCpuGroup : public Agentpp::MibGroup {
 public:
  explicit CCpuGroup(MillisecondClock clock = steadyClockMs);
  ~CCpuGroup() override;
  CCpuGroup(const CCpuGroup&) = delete;
  CCpuGroup& operator=(const CCpuGroup&) = delete;

  // Processor information; called by the reads of its four scalars.
  void updateCpuInfo();
  // Usage shares; called by the refresh tick only, without the group's lock
  // (the two refreshes share no member).
  void updateCpuUsage();

  using CInfoScalar = CRefreshOnReadScalar<CCpuGroup, &CCpuGroup::updateCpuInfo>;

  class CCount : public CInfoScalar {
   public:
    explicit CCount(CCpuGroup* pGroup);
    ~CCount() override;
  };
  class CMhz : public CInfoScalar {
   public:
    explicit CMhz(CCpuGroup* pGroup);
    ~CMhz() override;
  };
  class CVendor : public CInfoScalar {
   public:
    explicit CVendor(CCpuGroup* pGroup);
    ~CVendor() override;
  };
  class CModel : public CInfoScalar {
   public:
    explicit CModel(CCpuGroup* pGroup);
    ~CModel() override;
  };
  class CUsageComb : public CReadOnlyScalar {
   public:
    CUsageComb();
    ~CUsageComb() override;
  };
  class CUsageUser : public CReadOnlyScalar {
   public:
    CUsageUser();
    ~CUsageUser() override;
  };
  class CUsageSys : public CReadOnlyScalar {
   public:
    CUsageSys();
    ~CUsageSys() override;
  };
  class CUsageIdle : public CReadOnlyScalar {
   public:
    CUsageIdle();
    ~CUsageIdle() override;
  };

 private:
  void queryCpuInfo();
  void publishCpuInfo(const sigar_cpu_info_list_t& list);
  void takeFirstSample();
  void publishUsage(const sigar_cpu_perc_t& perc);

  CRefreshThrottle m_infoThrottle;
  // Allocated at the first successful tick and reused by every later one.
  std::unique_ptr<sigar_cpu_t> m_pPrevCpu;
  CCount* m_pCount = nullptr;
  CMhz* m_pMhz = nullptr;
  CVendor* m_pVendor = nullptr;
  CModel* m_pModel = nullptr;
  CUsageComb* m_pUsageComb = nullptr;
  CUsageUser* m_pUsageUser = nullptr;
  CUsageSys* m_pUsageSys = nullptr;
  CUsageIdle* m_pUsageIdle = nullptr;
};

}  // namespace zph_net
