// Object identifiers as the MIB tree uses them: keys of objects, column
// numbers, row indexes and the names a request walks through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "snmp/smi.h"

namespace Agentpp {

using namespace Snmp_pp;

class Oidx : public Oid {
 public:
  Oidx() = default;
  // Dotted text, a leading dot allowed; anything malformed gives an invalid, empty OID.
  Oidx(const char* dotted) : Oid(dotted) {}
  Oidx(const Oid& oid) : Oid(oid) {}
  Oidx(const std::uint32_t* subids, std::size_t count) : Oid(subids, count) {}

  Oidx& operator+=(std::uint32_t subid);
  Oidx& operator+=(const Oid& tail);

  // Without the first n sub-identifiers (empty when n exceeds the length).
  Oidx cut_left(std::size_t n) const;
  // The single sub-identifier value as an OID.
  static Oidx from_subid(std::uint32_t subid);
  // The instance of scalar object number under group: group.number.0.
  static Oidx scalar_instance(const Oidx& group, std::uint32_t number);
};

}  // namespace Agentpp
