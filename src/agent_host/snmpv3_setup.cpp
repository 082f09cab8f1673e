#include "agent_host/snmpv3_setup.h"

#include "agent_framework/mib.h"
#include "agent_framework/mpd_group.h"
#include "agent_framework/request_list.h"
#include "agent_framework/snmp_engine_id.h"
#include "agent_framework/usm_mib.h"
#include "agent_framework/usm_stats.h"
#include "agent_framework/usm_user_table.h"
#include "agent_framework/v3_snmp_engine.h"
#include "agent_framework/vacm.h"
#include "agent_host/agent_log.h"
#include "agent_host/agent_state.h"
#include "snmp/usm.h"
#include "snmp/v3mp.h"

namespace {

using Agentpp::Oidx;
using Snmp_pp::OctetStr;

constexpr const char* GUEST = "guest";
constexpr const char* ADMIN = "admin";
constexpr const char* V1V2_GROUP = "v1v2group";
constexpr const char* COMMON_VIEW = "commonView";

// Stored before its status is examined, so a failed model is still deleted at shutdown.
bool createMessageProcessing(unsigned short nPort, unsigned int nEngineBoots) {
  const OctetStr engineId = Agentpp::SnmpEngineID::create_engine_id(nPort);
  int nStatus = 0;
  g_pV3mp = new Snmp_pp::v3MP(engineId, nEngineBoots, nStatus);
  if (nStatus != Snmp_pp::SNMPv3_MP_OK) {
    logUserEntry(LOG_LEVEL_FAILURE, "Construct v3MP failed, nStatus", nStatus);
    return false;
  }
  g_pReqList->set_v3mp(g_pV3mp);
  return true;
}

// Keys only: the pass phrases themselves are not kept by the USM.
Agentpp::UsmUserTable* createUsers(const std::string& strAdminAuth, const std::string& strAdminPriv) {
  const OctetStr& engineId = g_pV3mp->get_local_engine_id();
  auto* pUsers = new Agentpp::UsmUserTable();
  pUsers->addNewRow(GUEST, Snmp_pp::SNMP_AUTHPROTOCOL_NONE, Snmp_pp::SNMP_PRIVPROTOCOL_NONE, "", "",
                    engineId, false);
  pUsers->addNewRow(ADMIN, Snmp_pp::SNMP_AUTHPROTOCOL_HMACSHA, Snmp_pp::SNMP_PRIVPROTOCOL_DES,
                    OctetStr(strAdminAuth), OctetStr(strAdminPriv), engineId, false);
  return pUsers;
}

void registerV3Groups(Agentpp::UsmUserTable* pUsers) {
  g_pMib->add(new Agentpp::UsmStats());
  g_pMib->add(new Agentpp::usm_mib(pUsers));
  g_pMib->add(new Agentpp::V3SnmpEngine());
  g_pMib->add(new Agentpp::MPDGroup());
}

void addGroups(Agentpp::Vacm& vacm, const std::string& strCommunity) {
  vacm.addNewGroup(Agentpp::SNMP_SECURITY_MODEL_V2, OctetStr(strCommunity), V1V2_GROUP,
                   Agentpp::storageType_volatile);
  vacm.addNewGroup(Agentpp::SNMP_SECURITY_MODEL_V1, OctetStr(strCommunity), V1V2_GROUP,
                   Agentpp::storageType_volatile);
  vacm.addNewGroup(Agentpp::SNMP_SECURITY_MODEL_USM, GUEST, GUEST, Agentpp::storageType_volatile);
  vacm.addNewGroup(Agentpp::SNMP_SECURITY_MODEL_USM, ADMIN, ADMIN, Agentpp::storageType_volatile);
}

// Every entry matches the default context exactly; only "admin" at authPriv may write.
void addAccessEntries(Agentpp::Vacm& vacm) {
  struct Entry {
    const char* pszGroup;
    int nModel;
    int nLevel;
    const char* pszWriteView;
  };
  const Entry entries[] = {
      {V1V2_GROUP, Agentpp::SNMP_SECURITY_MODEL_V2, Agentpp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, ""},
      {V1V2_GROUP, Agentpp::SNMP_SECURITY_MODEL_V1, Agentpp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, ""},
      {GUEST, Agentpp::SNMP_SECURITY_MODEL_USM, Agentpp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, ""},
      {ADMIN, Agentpp::SNMP_SECURITY_MODEL_USM, Agentpp::SNMP_SECURITY_LEVEL_AUTH_PRIV, COMMON_VIEW},
  };
  for (const Entry& entry : entries) {
    vacm.addNewAccessEntry(entry.pszGroup, "", entry.nModel, entry.nLevel, Agentpp::match_exact,
                           COMMON_VIEW, entry.pszWriteView, COMMON_VIEW,
                           Agentpp::storageType_nonVolatile);
  }
}

void addViews(Agentpp::Vacm& vacm) {
  for (const char* pszSubtree : {"1.3.6.1.2", "1.3.6.1.4"}) {
    vacm.addNewView(COMMON_VIEW, Oidx(pszSubtree), "", Agentpp::view_included,
                    Agentpp::storageType_nonVolatile);
  }
}

// The VACM takes security names of 1 to 32 octets (RFC 3415), so any other
// community leaves SNMPv1/v2c without a group. Said once, without the community.
constexpr std::size_t MAX_COMMUNITY_LENGTH = 32;

void reportUnusableCommunity(const std::string& strCommunity) {
  if (strCommunity.empty()) {
    logUserEntry(LOG_LEVEL_FAILURE, "SNMPv1/v2c access is off: the community is empty");
  } else if (strCommunity.size() > MAX_COMMUNITY_LENGTH) {
    logUserEntry(LOG_LEVEL_FAILURE, "SNMPv1/v2c access is off: the community is longer than 32 octets");
  }
}

void createAccessControl(const std::string& strCommunity) {
  reportUnusableCommunity(strCommunity);
  g_pVacm = new Agentpp::Vacm(*g_pMib);
  g_pReqList->set_vacm(g_pVacm);
  g_pVacm->addNewContext("");
  g_pVacm->addNewContext("other");
  addGroups(*g_pVacm, strCommunity);
  addAccessEntries(*g_pVacm);
  addViews(*g_pVacm);
}

}  // namespace

bool initSnmpV3(int nPort, unsigned int nEngineBoots, const std::string& strCommunity,
                const std::string& strAdminAuth, const std::string& strAdminPriv) {
  if (g_pV3mp || g_pVacm) {
    logUserEntry(LOG_LEVEL_FAILURE, "Already initialized !");
    return false;
  }
  if (!createMessageProcessing(static_cast<unsigned short>(nPort), nEngineBoots)) return false;
  registerV3Groups(createUsers(strAdminAuth, strAdminPriv));
  createAccessControl(strCommunity);
  return true;
}
