// What a response of a given version may carry (RFC 3584 §4.2.2.1).
#pragma once

#include "agent_framework/request.h"

namespace Agentpp {

// Whether a value found by get-next answers it: an instance whose value the
// request's version can carry (SNMPv1 has no Counter64).
inline bool answers_next(const Request& req, const SnmpSyntax& value) {
  const unsigned char syntax = value.get_syntax();
  if (is_exception_syntax(syntax)) return false;
  return !(req.get_version() == version1 && syntax == sNMP_SYNTAX_CNTR64);
}

}  // namespace Agentpp
