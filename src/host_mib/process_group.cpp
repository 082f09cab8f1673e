#include "host_mib/process_group.h"

#include <boost/crc.hpp>
#include <string>
#include <unordered_map>

#include "host_mib/agent_globals.h"
#include "host_mib/mib_log.h"
#include "host_mib/process_text.h"
#include "host_mib/table_rows.h"
#include "host_mib/units.h"

namespace zph_net {
namespace {

// The index has three sub-identifiers, but the framework reads this only to
// check rows a SET would create, and every SET here is refused.
const Agentpp::index_info kCrcIndex = {Snmp_pp::sNMP_SYNTAX_OID, false, 1, 1};

constexpr std::size_t kArgsReserve = 128;

enum Column { kName = 1, kArgs, kPid, kState, kStartTime, kCpu, kResident, kSize };

std::set<std::string> keysOf(const std::set<std::string>& names) {
  std::set<std::string> keys;
  for (const std::string& strName : names) keys.insert(procNameKey(strName));
  return keys;
}

// The pid's low 32 bits as a signed 32-bit number.
long pidCell(sigar_pid_t nPid) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(nPid));
}

long stateCode(char cState) { return static_cast<signed char>(cState); }

}  // namespace

// Reused for every process of one scan.
struct CProcessGroup::CTabByCrc32::CScanScratch {
  CScanScratch() { strArgs.reserve(kArgsReserve); }

  std::string strKey;
  std::string strArgs;
  Agentpp::Oidx index;
  boost::crc_32_type crc;
  // Per checksum pair, the serial after the last one this scan gave out: the
  // serials below it are taken, so probing starts there instead of at 0 (many
  // equal processes would otherwise make a scan quadratic).
  std::unordered_map<std::uint64_t, std::uint32_t> nextSerial;
  // The rows of the scan before, reused for this scan's rows (every row sets every cell).
  Agentpp::MibTable::SpareRows spareRows;
};

// Every admitted process counts in the total; the five known states also in their own count.
struct CProcessGroup::CTabByCrc32::CStateCounts {
  void add(char cState) {
    ++nTotal;
    switch (cState) {
      case 'I': ++nIdle; break;
      case 'R': ++nRunning; break;
      case 'S': ++nSleeping; break;
      case 'T': ++nStopped; break;
      case 'Z': ++nZombie; break;
      default: logUser(LOG_LEVEL_FAILURE, "Invalid process state value", stateCode(cState));
    }
  }

  std::uint32_t nTotal = 0;
  std::uint32_t nIdle = 0;
  std::uint32_t nRunning = 0;
  std::uint32_t nSleeping = 0;
  std::uint32_t nStopped = 0;
  std::uint32_t nZombie = 0;
};

CProcessGroup::CTotal::CTotal() : CReadOnlyScalar("1.3.6.1.4.1.60000.6.1", newZeroInteger()) {}
CProcessGroup::CTotal::~CTotal() = default;
CProcessGroup::CIdle::CIdle() : CReadOnlyScalar("1.3.6.1.4.1.60000.6.2", newZeroInteger()) {}
CProcessGroup::CIdle::~CIdle() = default;
CProcessGroup::CRunning::CRunning() : CReadOnlyScalar("1.3.6.1.4.1.60000.6.3", newZeroInteger()) {}
CProcessGroup::CRunning::~CRunning() = default;
CProcessGroup::CSleeping::CSleeping() : CReadOnlyScalar("1.3.6.1.4.1.60000.6.4", newZeroInteger()) {}
CProcessGroup::CSleeping::~CSleeping() = default;
CProcessGroup::CStopped::CStopped() : CReadOnlyScalar("1.3.6.1.4.1.60000.6.5", newZeroInteger()) {}
CProcessGroup::CStopped::~CStopped() = default;
CProcessGroup::CZombie::CZombie() : CReadOnlyScalar("1.3.6.1.4.1.60000.6.6", newZeroInteger()) {}
CProcessGroup::CZombie::~CZombie() = default;

CProcessGroup::CProcessGroup(const std::set<std::string>& whiteList)
    : MibGroup(Agentpp::Oidx("1.3.6.1.4.1.60000.6")) {
  add(m_pTotal = new CTotal());
  add(m_pIdle = new CIdle());
  add(m_pRunning = new CRunning());
  add(m_pSleeping = new CSleeping());
  add(m_pStopped = new CStopped());
  add(m_pZombie = new CZombie());
  add(m_pTable = new CTabByCrc32(whiteList));
}

// The objects belong to the Mib once the group is registered; only forget them.
CProcessGroup::~CProcessGroup() {
  m_pTotal = nullptr;
  m_pIdle = nullptr;
  m_pRunning = nullptr;
  m_pSleeping = nullptr;
  m_pStopped = nullptr;
  m_pZombie = nullptr;
  m_pTable = nullptr;
}

void CProcessGroup::updateProcesses() {
  std::uint32_t nTotal, nIdle, nRunning, nSleeping, nStopped, nZombie;
  m_pTable->updateRows(nTotal, nIdle, nRunning, nSleeping, nStopped, nZombie);
  m_pTotal->setLocked(nTotal);
  m_pIdle->setLocked(nIdle);
  m_pRunning->setLocked(nRunning);
  m_pSleeping->setLocked(nSleeping);
  m_pStopped->setLocked(nStopped);
  m_pZombie->setLocked(nZombie);
}

// Keyed again on the way in, so that a list of plain names works as well as
// one of keys (keying a key changes nothing).
CProcessGroup::CTabByCrc32::CTabByCrc32(const std::set<std::string>& whiteList)
    : MibTable(Agentpp::Oidx("1.3.6.1.4.1.60000.6.7"), &kCrcIndex, 1), m_whiteList(keysOf(whiteList)) {
  addReadOnlyColumns(*this, {ColumnSyntax::OctetString, ColumnSyntax::OctetString, ColumnSyntax::Integer,
                             ColumnSyntax::Integer, ColumnSyntax::Counter64, ColumnSyntax::Integer,
                             ColumnSyntax::Integer, ColumnSyntax::Integer});
}

CProcessGroup::CTabByCrc32::~CTabByCrc32() { m_whiteList.clear(); }

void CProcessGroup::CTabByCrc32::updateRows(std::uint32_t& nTotal, std::uint32_t& nIdle,
                                            std::uint32_t& nRunning, std::uint32_t& nSleeping,
                                            std::uint32_t& nStopped, std::uint32_t& nZombie) {
  CStateCounts counts;
  // Outlives the lock: the rows of the scan before that this one did not
  // reuse are deleted once the table is released.
  CScanScratch scratch;
  {
    Agentpp::ThreadSynchronize sync(*this);
    clear(scratch.spareRows);
    sigar_proc_list_t list{};
    const int nStatus = sigar_proc_list_get(g_pSigar, &list);
    if (nStatus != SIGAR_OK) {
      logUser(LOG_LEVEL_FAILURE, "sigar_proc_list_get()", nStatus);
    } else {
      scanList(list, counts, scratch);
    }
    sigar_proc_list_destroy(g_pSigar, &list);
  }
  nTotal = counts.nTotal;
  nIdle = counts.nIdle;
  nRunning = counts.nRunning;
  nSleeping = counts.nSleeping;
  nStopped = counts.nStopped;
  nZombie = counts.nZombie;
}

void CProcessGroup::CTabByCrc32::scanList(const sigar_proc_list_t& list, CStateCounts& counts,
                                          CScanScratch& scratch) {
  for (unsigned long i = 0; i < list.number; ++i) {
    const sigar_pid_t nPid = list.data[i];
    sigar_proc_state_t state{};
    const int nStatus = sigar_proc_state_get(g_pSigar, nPid, &state);
    if (nStatus != SIGAR_OK) {
      logUser(LOG_LEVEL_PROCESS_DETAIL, "sigar_proc_state_get()", nStatus);
      continue;
    }
    if (!isAdmitted(state.name, scratch.strKey)) continue;
    counts.add(state.state);
    addProcessRow(nPid, state, scratch);
  }
}

bool CProcessGroup::CTabByCrc32::isAdmitted(const char* pszName, std::string& strKey) const {
  if (m_whiteList.empty()) return true;
  makeProcNameKey(pszName, strKey);
  return m_whiteList.count(strKey) != 0;
}

void CProcessGroup::CTabByCrc32::readArgs(sigar_pid_t nPid, std::string& strArgs) {
  sigar_proc_args_t args{};
  const int nStatus = sigar_proc_args_get(g_pSigar, nPid, &args);
  if (nStatus == SIGAR_OK) {
    joinProcArgs(args, strArgs);
  } else {
    strArgs.clear();
    logUser(LOG_LEVEL_PROCESS_DETAIL, "sigar_proc_args_get()", nStatus);
  }
  sigar_proc_args_destroy(g_pSigar, &args);
}

// c1.c2.n with the first n for which no earlier row of this scan holds the index.
void CProcessGroup::CTabByCrc32::makeIndex(const sigar_proc_state_t& state, CScanScratch& scratch) {
  const std::uint32_t c1 = crc32Of(scratch.crc, state.name, std::char_traits<char>::length(state.name));
  const std::uint32_t c2 = crc32Of(scratch.crc, scratch.strArgs.data(), scratch.strArgs.size());
  std::uint32_t& nNext = scratch.nextSerial[(std::uint64_t{c1} << 32) | c2];
  Agentpp::Oidx& index = scratch.index;
  index.trim(index.len());
  index += c1;
  index += c2;
  index += nNext;
  while (find_index(index)) {
    index.trim();
    index += ++nNext;
  }
  ++nNext;
}

void CProcessGroup::CTabByCrc32::addProcessRow(sigar_pid_t nPid, const sigar_proc_state_t& state,
                                               CScanScratch& scratch) {
  readArgs(nPid, scratch.strArgs);

  sigar_proc_cpu_t cpu{};
  int nStatus = sigar_proc_cpu_get(g_pSigar, nPid, &cpu);
  if (nStatus != SIGAR_OK) {
    logUser(LOG_LEVEL_PROCESS_DETAIL, "sigar_proc_cpu_get()", nStatus);
    cpu = sigar_proc_cpu_t{};
  }
  sigar_proc_mem_t mem{};
  nStatus = sigar_proc_mem_get(g_pSigar, nPid, &mem);
  if (nStatus != SIGAR_OK) {
    logUser(LOG_LEVEL_PROCESS_DETAIL, "sigar_proc_mem_get()", nStatus);
    mem = sigar_proc_mem_t{};
  }

  makeIndex(state, scratch);
  Agentpp::MibTableRow& row = *add_row(scratch.index, scratch.spareRows);
  assignCell(row, kName, Snmp_pp::OctetStr(state.name));
  assignCell(row, kArgs,
             Snmp_pp::OctetStr(reinterpret_cast<const unsigned char*>(scratch.strArgs.data()),
                               publishedArgsLength(scratch.strArgs)));
  setCell(row, kPid, pidCell(nPid));
  setCell(row, kState, stateCode(state.state));
  assignCell(row, kStartTime, Snmp_pp::Counter64(cpu.start_time));
  setCell(row, kCpu, fractionToPerc(cpu.percent));
  setCell(row, kResident, megabytesOf(mem.resident));
  setCell(row, kSize, megabytesOf(mem.size));
}

}  // namespace zph_net
