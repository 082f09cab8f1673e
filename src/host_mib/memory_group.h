// The memory group under 1.3.6.1.4.1.60000.2: physical memory and swap in
// megabytes and thousandths of a percent, each record refreshed on read at
// most once a second, independently of the other.
#pragma once

#include "agent_framework/mib_group.h"
#include "host_mib/refresh_on_read_scalar.h"
#include "host_mib/refresh_throttle.h"

namespace zph_net {

class CMemoryGroup : public Agentpp::MibGroup {
 public:
  explicit CMemoryGroup(MillisecondClock clock = steadyClockMs);
  ~CMemoryGroup() override;
  CMemoryGroup(const CMemoryGroup&) = delete;
  CMemoryGroup& operator=(const CMemoryGroup&) = delete;

  // Called by the reads of the four memory scalars.
  void updateMem();
  // Called by the reads of the four swap scalars.
  void updateSwap();

  using CMemScalar = CRefreshOnReadScalar<CMemoryGroup, &CMemoryGroup::updateMem>;
  using CSwapScalar = CRefreshOnReadScalar<CMemoryGroup, &CMemoryGroup::updateSwap>;

  class CTotal : public CMemScalar {
   public:
    explicit CTotal(CMemoryGroup* pGroup);
    ~CTotal() override;
  };
  class CUsed : public CMemScalar {
   public:
    explicit CUsed(CMemoryGroup* pGroup);
    ~CUsed() override;
  };
  class CFree : public CMemScalar {
   public:
    explicit CFree(CMemoryGroup* pGroup);
    ~CFree() override;
  };
  class CPerc : public CMemScalar {
   public:
    explicit CPerc(CMemoryGroup* pGroup);
    ~CPerc() override;
  };
  class CSwapTotal : public CSwapScalar {
   public:
    explicit CSwapTotal(CMemoryGroup* pGroup);
    ~CSwapTotal() override;
  };
  class CSwapUsed : public CSwapScalar {
   public:
    explicit CSwapUsed(CMemoryGroup* pGroup);
    ~CSwapUsed() override;
  };
  class CSwapFree : public CSwapScalar {
   public:
    explicit CSwapFree(CMemoryGroup* pGroup);
    ~CSwapFree() override;
  };
  class CSwapPerc : public CSwapScalar {
   public:
    explicit CSwapPerc(CMemoryGroup* pGroup);
    ~CSwapPerc() override;
  };

 private:
  void queryMem();
  void querySwap();

  // Never shared: reading one record neither delays nor advances the other.
  CRefreshThrottle m_memThrottle;
  CRefreshThrottle m_swapThrottle;
  CTotal* m_pTotal = nullptr;
  CUsed* m_pUsed = nullptr;
  CFree* m_pFree = nullptr;
  CPerc* m_pPerc = nullptr;
  CSwapTotal* m_pSwapTotal = nullptr;
  CSwapUsed* m_pSwapUsed = nullptr;
  CSwapFree* m_pSwapFree = nullptr;
  CSwapPerc* m_pSwapPerc = nullptr;
};

}  // namespace zph_net
