// SNMPv3 identity and access control: engine identifier, message processing
// model with its users, the SNMPv3 groups, and the VACM that decides every
// request, SNMPv1 and SNMPv2c ones included.
#pragma once

#include <string>

// Needs g_pMib and g_pReqList. False on a second set-up or when the message
// processing model could not be built; the request list then refuses every
// message. nEngineBoots: this start's snmpEngineBoots.
bool initSnmpV3(int nPort, unsigned int nEngineBoots, const std::string& strCommunity,
                const std::string& strAdminAuth, const std::string& strAdminPriv);
