#include "host_mib/system_group.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "host_mib/agent_globals.h"
#include "host_mib/group_refresh.h"
#include "host_mib/mib_log.h"

namespace zph_net {
namespace {

constexpr std::uint64_t kSysInfoIntervalMs = 3000;
constexpr std::uint64_t kHostNameIntervalMs = 3000;
constexpr const char* kHostNameOid = "1.3.6.1.4.1.60000.3.1";
constexpr const char* kOsTextOidStem = "1.3.6.1.4.1.60000.3.";

using SysInfoField = char (sigar_sys_info_t::*)[SIGAR_NAME_LEN];

// The record's field behind each operating-system text, in OID order.
constexpr SysInfoField kOsTextFields[] = {&sigar_sys_info_t::arch,        &sigar_sys_info_t::name,
                                          &sigar_sys_info_t::version,     &sigar_sys_info_t::description,
                                          &sigar_sys_info_t::vendor,      &sigar_sys_info_t::vendor_version};

// A field's text up to its first NUL and never past its last byte, so a
// record without a terminator still gives at most 255 characters.
template <std::size_t N>
Snmp_pp::OctetStr* newFieldText(const char (&field)[N]) {
  const char* pEnd = std::find(field, field + N - 1, '\0');
  return new Snmp_pp::OctetStr(reinterpret_cast<const unsigned char*>(field),
                               static_cast<std::size_t>(pEnd - field));
}

}  // namespace

template <int N>
CSystemGroup::COsText<N>::COsText(CSystemGroup* pGroup)
    : CRefreshOnReadScalar((kOsTextOidStem + std::to_string(N)).c_str(), newEmptyText(), pGroup) {}

template <int N>
CSystemGroup::COsText<N>::~COsText() = default;

CSystemGroup::CHostName::CHostName(MillisecondClock clock)
    : CReadOnlyScalar(kHostNameOid, newEmptyText()), m_throttle(kHostNameIntervalMs, std::move(clock)) {}

CSystemGroup::CHostName::~CHostName() = default;

void CSystemGroup::CHostName::get_request(Agentpp::Request* pReq, int nInd) {
  sigar_net_info_t info{};
  if (m_throttle.pass() && queryOk(sigar_net_info_get(g_pSigar, &info), "sigar_net_info_get()")) {
    replace_value(newFieldText(info.host_name));
  }
  Agentpp::MibLeaf::get_request(pReq, nInd);
}

CSystemGroup::CSystemGroup(MillisecondClock clock)
    : MibGroup(Agentpp::Oidx("1.3.6.1.4.1.60000.3")), m_throttle(kSysInfoIntervalMs, clock) {
  add(new CHostName(std::move(clock)));
  add(m_apOsTexts[0] = new CArch(this));
  add(m_apOsTexts[1] = new CName(this));
  add(m_apOsTexts[2] = new CVersion(this));
  add(m_apOsTexts[3] = new CDesc(this));
  add(m_apOsTexts[4] = new CVendor(this));
  add(m_apOsTexts[5] = new CVendorVer(this));
}

// The scalars belong to the Mib once the group is registered; only forget them.
CSystemGroup::~CSystemGroup() { std::fill(std::begin(m_apOsTexts), std::end(m_apOsTexts), nullptr); }

void CSystemGroup::updateSysInfo() {
  refreshThrottled(*this, m_throttle, [this] {
    sigar_sys_info_t info{};
    if (queryOk(sigar_sys_info_get(g_pSigar, &info), "sigar_sys_info_get()")) publishSysInfo(info);
  });
}

// An empty field empties its text: the record is the whole current identity.
void CSystemGroup::publishSysInfo(const sigar_sys_info_t& info) {
  for (int i = 0; i < OS_TEXT_COUNT; ++i) {
    m_apOsTexts[i]->replaceLocked(newFieldText(info.*kOsTextFields[i]));
  }
}

}  // namespace zph_net
