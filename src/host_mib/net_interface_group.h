// The network-interface group under 1.3.6.1.4.1.60000.5: one row per interface
// that is neither a loopback nor a debug interface, rebuilt from the host when
// a request reaches the table, at most once a second.
#pragma once

#include "agent_framework/mib_group.h"
#include "host_mib/rebuild_on_update_table.h"
#include "host_mib/refresh_throttle.h"
#include "sysinfo/sigar.h"

namespace zph_net {

class CNetInterfaceGroup : public Agentpp::MibGroup {
 public:
  explicit CNetInterfaceGroup(MillisecondClock clock = steadyClockMs);
  ~CNetInterfaceGroup() override;
  CNetInterfaceGroup(const CNetInterfaceGroup&) = delete;
  CNetInterfaceGroup& operator=(const CNetInterfaceGroup&) = delete;

  // Columns: index, name, IPv4 address, netmask, up with an address, then
  // packets received and sent, errors received and sent, drops received and
  // sent. A row whose counter query failed has no counter cells.
  class CTabById : public CRebuildOnUpdateTable {
   public:
    explicit CTabById(MillisecondClock clock = steadyClockMs);
    ~CTabById() override;

   protected:
    void rebuildRows() override;

   private:
    void addInterfaceRow(const char* pszName);
  };
};

}  // namespace zph_net
