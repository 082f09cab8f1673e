// The system group under 1.3.6.1.4.1.60000.3: the host name, refreshed by its
// own reads at most every 3 s, and the operating system's architecture, name,
// version, description, vendor and short product name, refreshed together on
// read at most every 3 s. The two refreshes keep separate times.
#pragma once

#include "agent_framework/mib_group.h"
#include "host_mib/read_only_scalar.h"
#include "host_mib/refresh_on_read_scalar.h"
#include "host_mib/refresh_throttle.h"
#include "sysinfo/sigar.h"

namespace zph_net {

class CSystemGroup : public Agentpp::MibGroup {
 public:
  explicit CSystemGroup(MillisecondClock clock = steadyClockMs);
  ~CSystemGroup() override;

  // The six operating-system texts; called by their reads.
  void updateSysInfo();

  // Refreshes itself while the framework holds its lock, so a second reader
  // waits for the refresh and then answers the value it stored.
  class CHostName : public CReadOnlyScalar {
   public:
    explicit CHostName(MillisecondClock clock = steadyClockMs);
    ~CHostName() override;
    void get_request(Agentpp::Request* pReq, int nInd) override;

   private:
    CRefreshThrottle m_throttle;
  };

  // The six operating-system texts differ only in their OID, whose last
  // sub-identifier is N.
  template <int N>
  class COsText : public CRefreshOnReadScalar<CSystemGroup, &CSystemGroup::updateSysInfo> {
   public:
    explicit COsText(CSystemGroup* pGroup);
    ~COsText() override;
  };
  using CArch = COsText<2>;
  using CName = COsText<3>;
  using CVersion = COsText<4>;
  using CDesc = COsText<5>;
  using CVendor = COsText<6>;
  using CVendorVer = COsText<7>;

 private:
  void publishSysInfo(const sigar_sys_info_t& info);

  static constexpr int OS_TEXT_COUNT = 6;

  CRefreshThrottle m_throttle;
  // CArch, CName, CVersion, CDesc, CVendor, CVendorVer; owned by the Mib.
  CReadOnlyScalar* m_apOsTexts[OS_TEXT_COUNT] = {};
};

}  // namespace zph_net
