// The file-system group under 1.3.6.1.4.1.60000.4: one row per local disk the
// host lists and can measure, rebuilt at most once a second when a request
// reaches the table.
#pragma once

#include "agent_framework/mib_group.h"
#include "host_mib/rebuild_on_update_table.h"
#include "host_mib/refresh_throttle.h"
#include "sysinfo/sigar.h"

namespace zph_net {

// The used share of a file system, 0.0 to 1.0, truncated to four decimals;
// 0.0 when the total is 0.
double calcFsUsePerc(const sigar_file_system_usage_t* pUsage);

class CFileSysGroup : public Agentpp::MibGroup {
 public:
  explicit CFileSysGroup(MillisecondClock clock = steadyClockMs);
  ~CFileSysGroup() override;
  CFileSysGroup(const CFileSysGroup&) = delete;
  CFileSysGroup& operator=(const CFileSysGroup&) = delete;

  // Rows indexed 1, 2, ... in the order of the host's list: an index names a
  // position in the latest rebuild, not a particular file system.
  class CTabById : public CRebuildOnUpdateTable {
   public:
    explicit CTabById(MillisecondClock clock = steadyClockMs);
    ~CTabById() override;

   protected:
    void rebuildRows() override;

   private:
    void addIfMeasurable(sigar_file_system_t& entry);
    void addFileSystemRow(const char* pszDir, const sigar_file_system_usage_t& usage);
  };
};

}  // namespace zph_net
