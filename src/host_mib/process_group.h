// The process group under 1.3.6.1.4.1.60000.6: counts of processes by state
// and one table row per process, rebuilt by the refresh tick and narrowed to
// the white list when it is not empty.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "agent_framework/mib_group.h"
#include "agent_framework/mib_table.h"
#include "host_mib/read_only_scalar.h"
#include "sysinfo/sigar.h"

namespace zph_net {

class CProcessGroup : public Agentpp::MibGroup {
 public:
  // whiteList: process-name keys (see procNameKey); empty admits every process.
  explicit CProcessGroup(const std::set<std::string>& whiteList);
  ~CProcessGroup() override;
  CProcessGroup(const CProcessGroup&) = delete;
  CProcessGroup& operator=(const CProcessGroup&) = delete;

  // The tick's scan: rebuilds the table, then publishes the six counts.
  void updateProcesses();

  class CTotal : public CReadOnlyScalar {
   public:
    CTotal();
    ~CTotal() override;
  };
  class CIdle : public CReadOnlyScalar {
   public:
    CIdle();
    ~CIdle() override;
  };
  class CRunning : public CReadOnlyScalar {
   public:
    CRunning();
    ~CRunning() override;
  };
  class CSleeping : public CReadOnlyScalar {
   public:
    CSleeping();
    ~CSleeping() override;
  };
  class CStopped : public CReadOnlyScalar {
   public:
    CStopped();
    ~CStopped() override;
  };
  class CZombie : public CReadOnlyScalar {
   public:
    CZombie();
    ~CZombie() override;
  };

  // Rows indexed by CRC-32 of the name, CRC-32 of the argument text and a
  // serial number that keeps processes with equal checksums apart.
  class CTabByCrc32 : public Agentpp::MibTable {
   public:
    explicit CTabByCrc32(const std::set<std::string>& whiteList);
    ~CTabByCrc32() override;

    // Holds the table's lock for the whole scan, so no request sees a
    // half-built table; reports the counts of the admitted processes.
    void updateRows(std::uint32_t& nTotal, std::uint32_t& nIdle, std::uint32_t& nRunning,
                    std::uint32_t& nSleeping, std::uint32_t& nStopped, std::uint32_t& nZombie);

   private:
    struct CScanScratch;
    struct CStateCounts;

    // Everything but the list query and its release.
    void scanList(const sigar_proc_list_t& list, CStateCounts& counts, CScanScratch& scratch);
    bool isAdmitted(const char* pszName, std::string& strKey) const;
    void readArgs(sigar_pid_t nPid, std::string& strArgs);
    void makeIndex(const sigar_proc_state_t& state, CScanScratch& scratch);
    void addProcessRow(sigar_pid_t nPid, const sigar_proc_state_t& state, CScanScratch& scratch);

    std::set<std::string> m_whiteList;
  };

 private:
  CTotal* m_pTotal = nullptr;
  CIdle* m_pIdle = nullptr;
  CRunning* m_pRunning = nullptr;
  CSleeping* m_pSleeping = nullptr;
  CStopped* m_pStopped = nullptr;
  CZombie* m_pZombie = nullptr;
  CTabByCrc32* m_pTable = nullptr;
};

}  // namespace zph_net
