#include "host_mib/net_interface_group.h"

#include <utility>

#include "host_mib/agent_globals.h"
#include "host_mib/host_list.h"
#include "host_mib/mib_log.h"
#include "host_mib/table_rows.h"

namespace zph_net {
namespace {

constexpr std::uint64_t kRebuildIntervalMs = 1000;

enum Column {
  kIndex = 1,
  kName,
  kAddress,
  kNetmask,
  kUp,
  kRxPackets,
  kTxPackets,
  kRxErrors,
  kTxErrors,
  kRxDropped,
  kTxDropped
};

bool isLeftOut(const sigar_net_interface_config_t& config) {
  return (config.flags & (SIGAR_IFF_DEBUG | SIGAR_IFF_LOOPBACK)) != 0;
}

// Up and running with a non-zero IPv4 value; an interface without an IPv4
// address is never up here, whatever its flags.
bool isUpWithAddress(const sigar_net_interface_config_t& config) {
  constexpr sigar_uint64_t kUpRunning = SIGAR_IFF_UP | SIGAR_IFF_RUNNING;
  return (config.flags & kUpRunning) == kUpRunning && config.address.addr.in != 0;
}

// The conversion's status is not looked at: it empties the text first, so a
// failed conversion publishes an empty text.
Snmp_pp::OctetStr* newAddressText(sigar_net_address_t address) {
  char szText[SIGAR_INET6_ADDRSTRLEN];
  sigar_net_address_to_string(g_pSigar, &address, szText);
  return new Snmp_pp::OctetStr(szText);
}

void setCounterCells(Agentpp::MibTableRow& row, const sigar_net_interface_stat_t& stat) {
  replaceCell(row, kRxPackets, new Snmp_pp::Counter64(stat.rx_packets));
  replaceCell(row, kTxPackets, new Snmp_pp::Counter64(stat.tx_packets));
  replaceCell(row, kRxErrors, new Snmp_pp::Counter64(stat.rx_errors));
  replaceCell(row, kTxErrors, new Snmp_pp::Counter64(stat.tx_errors));
  replaceCell(row, kRxDropped, new Snmp_pp::Counter64(stat.rx_dropped));
  replaceCell(row, kTxDropped, new Snmp_pp::Counter64(stat.tx_dropped));
}

}  // namespace

CNetInterfaceGroup::CNetInterfaceGroup(MillisecondClock clock) : MibGroup(Agentpp::Oidx("1.3.6.1.4.1.60000.5")) {
  add(new CTabById(std::move(clock)));
}

// The table belongs to the Mib once the group is registered.
CNetInterfaceGroup::~CNetInterfaceGroup() = default;

CNetInterfaceGroup::CTabById::CTabById(MillisecondClock clock)
    : CRebuildOnUpdateTable("1.3.6.1.4.1.60000.5.1", &INTEGER_INDEX, kRebuildIntervalMs, std::move(clock)) {
  addReadOnlyColumns(*this, {ColumnSyntax::Integer, ColumnSyntax::OctetString, ColumnSyntax::OctetString,
                             ColumnSyntax::OctetString, ColumnSyntax::Integer, ColumnSyntax::Counter64,
                             ColumnSyntax::Counter64, ColumnSyntax::Counter64, ColumnSyntax::Counter64,
                             ColumnSyntax::Counter64, ColumnSyntax::Counter64});
}

CNetInterfaceGroup::CTabById::~CTabById() = default;

void CNetInterfaceGroup::CTabById::rebuildRows() {
  visitHostList("sigar_net_interface_list_get()", sigar_net_interface_list_get, sigar_net_interface_list_destroy,
                [this](sigar_net_interface_list_t& list) {
                  for (unsigned long i = 0; i < list.number; ++i) addInterfaceRow(list.data[i]);
                });
}

// An interface whose configuration query fails gets no row and uses up no index.
void CNetInterfaceGroup::CTabById::addInterfaceRow(const char* pszName) {
  sigar_net_interface_config_t config{};
  if (!queryOk(sigar_net_interface_config_get(g_pSigar, pszName, &config), "sigar_net_interface_config_get()")) return;
  if (isLeftOut(config)) return;

  Agentpp::MibTableRow& row = *addNextRow(*this);
  setCell(row, kIndex, static_cast<long>(row.get_index().last()));
  replaceCell(row, kName, new Snmp_pp::OctetStr(config.name));
  replaceCell(row, kAddress, newAddressText(config.address));
  replaceCell(row, kNetmask, newAddressText(config.netmask));
  setCell(row, kUp, isUpWithAddress(config) ? 1 : 0);

  sigar_net_interface_stat_t stat{};
  if (!queryOk(sigar_net_interface_stat_get(g_pSigar, pszName, &stat), "sigar_net_interface_stat_get()")) return;
  setCounterCells(row, stat);
}

}  // namespace zph_net
