#include "agent_framework/oidx.h"

namespace Agentpp {

Oidx& Oidx::operator+=(std::uint32_t subid) {
  Oid::operator+=(subid);
  return *this;
}

Oidx& Oidx::operator+=(const Oid& tail) {
  Oid::operator+=(tail);
  return *this;
}

Oidx Oidx::cut_left(std::size_t n) const {
  if (n >= len()) return Oidx();
  return Oidx(subids_.data() + n, len() - n);
}

Oidx Oidx::from_subid(std::uint32_t subid) { return Oidx(&subid, 1); }

Oidx Oidx::scalar_instance(const Oidx& group, std::uint32_t number) {
  Oidx oid(group);
  oid += number;
  oid += 0u;
  return oid;
}

}  // namespace Agentpp
