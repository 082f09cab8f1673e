#include "host_mib/file_sys_group.h"

#include <utility>

#include "host_mib/agent_globals.h"
#include "host_mib/host_list.h"
#include "host_mib/mib_log.h"
#include "host_mib/table_rows.h"
#include "host_mib/units.h"

namespace zph_net {
namespace {

constexpr std::uint64_t kRebuildIntervalMs = 1000;
constexpr std::uint64_t kBytesPerKiB = 1024;

enum Column { kIndex = 1, kDir, kTotal, kUsed, kFree, kUsePerc };

long megabytesOfKiB(sigar_uint64_t nKiB) { return megabytesOf(nKiB * kBytesPerKiB); }

}  // namespace

double calcFsUsePerc(const sigar_file_system_usage_t* pUsage) {
  if (pUsage->total == 0) return 0.0;
  const std::uint64_t nTenThousandths = pUsage->used * 10000 / pUsage->total;
  return static_cast<double>(nTenThousandths) / 10000.0;
}

CFileSysGroup::CFileSysGroup(MillisecondClock clock) : MibGroup(Agentpp::Oidx("1.3.6.1.4.1.60000.4")) {
  add(new CTabById(std::move(clock)));
}

// The table belongs to the Mib once the group is registered.
CFileSysGroup::~CFileSysGroup() = default;

CFileSysGroup::CTabById::CTabById(MillisecondClock clock)
    : CRebuildOnUpdateTable("1.3.6.1.4.1.60000.4.1", &INTEGER_INDEX, kRebuildIntervalMs, std::move(clock)) {
  addReadOnlyColumns(*this, {ColumnSyntax::Integer, ColumnSyntax::OctetString, ColumnSyntax::Integer,
                             ColumnSyntax::Integer, ColumnSyntax::Integer, ColumnSyntax::Integer});
}

CFileSysGroup::CTabById::~CTabById() = default;

void CFileSysGroup::CTabById::rebuildRows() {
  visitHostList("sigar_file_system_list_get()", sigar_file_system_list_get, sigar_file_system_list_destroy,
                [this](sigar_file_system_list_t& list) {
                  for (unsigned long i = 0; i < list.number; ++i) addIfMeasurable(list.data[i]);
                });
}

// Only local disks are pinged and measured: anything else (a network mount
// above all) could block the rebuild. A file system that fails either query
// gets no row and uses up no index.
void CFileSysGroup::CTabById::addIfMeasurable(sigar_file_system_t& entry) {
  if (entry.type != SIGAR_FSTYPE_LOCAL_DISK) return;
  if (!queryOk(sigar_file_system_ping(g_pSigar, &entry), "sigar_file_system_ping()", LOG_LEVEL_SKIPPED_FILE_SYS)) {
    return;
  }
  sigar_file_system_usage_t usage{};
  if (!queryOk(sigar_file_system_usage_get(g_pSigar, entry.dir_name, &usage), "sigar_file_system_usage_get()",
               LOG_LEVEL_SKIPPED_FILE_SYS)) {
    return;
  }
  addFileSystemRow(entry.dir_name, usage);
}

void CFileSysGroup::CTabById::addFileSystemRow(const char* pszDir, const sigar_file_system_usage_t& usage) {
  Agentpp::MibTableRow& row = *addNextRow(*this);
  setCell(row, kIndex, static_cast<long>(row.get_index().last()));
  replaceCell(row, kDir, new Snmp_pp::OctetStr(pszDir));
  setCell(row, kTotal, megabytesOfKiB(usage.total));
  setCell(row, kUsed, megabytesOfKiB(usage.used));
  setCell(row, kFree, megabytesOfKiB(usage.free));
  setCell(row, kUsePerc, fractionToPerc(calcFsUsePerc(&usage)));
}

}  // namespace zph_net
