// Variable bindings and PDUs (RFC 3416 §3).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "snmp/smi.h"

namespace Snmp_pp {

// PDU tags.
constexpr unsigned char sNMP_PDU_GET = 0xA0;
constexpr unsigned char sNMP_PDU_GETNEXT = 0xA1;
constexpr unsigned char sNMP_PDU_RESPONSE = 0xA2;
constexpr unsigned char sNMP_PDU_SET = 0xA3;
constexpr unsigned char sNMP_PDU_V1TRAP = 0xA4;
constexpr unsigned char sNMP_PDU_GETBULK = 0xA5;
constexpr unsigned char sNMP_PDU_INFORM = 0xA6;
constexpr unsigned char sNMP_PDU_TRAP = 0xA7;
constexpr unsigned char sNMP_PDU_REPORT = 0xA8;

// Error-status values (RFC 3416 §3).
enum ErrorStatus : std::int32_t {
  SNMP_ERROR_SUCCESS = 0,
  SNMP_ERROR_TOO_BIG = 1,
  SNMP_ERROR_NO_SUCH_NAME = 2,
  SNMP_ERROR_BAD_VALUE = 3,
  SNMP_ERROR_READ_ONLY = 4,
  SNMP_ERROR_GENERAL_VB_ERR = 5,
  SNMP_ERROR_NO_ACCESS = 6,
  SNMP_ERROR_WRONG_TYPE = 7,
  SNMP_ERROR_WRONG_LENGTH = 8,
  SNMP_ERROR_WRONG_ENCODING = 9,
  SNMP_ERROR_WRONG_VALUE = 10,
  SNMP_ERROR_NO_CREATION = 11,
  SNMP_ERROR_INCONSIST_VAL = 12,
  SNMP_ERROR_RESOURCE_UNAVAIL = 13,
  SNMP_ERROR_COMITFAIL = 14,
  SNMP_ERROR_UNDO_FAIL = 15,
  SNMP_ERROR_AUTH_ERR = 16,
  SNMP_ERROR_NOT_WRITEABLE = 17,
  SNMP_ERROR_INCONSIS_NAME = 18,
};

// One variable binding: a name and a value it owns (NULL until set). NULL is
// held as no value object, so a binding made before its value allocates none.
class Vb {
 public:
  Vb() = default;
  explicit Vb(const Oid& oid) : oid_(oid) {}
  Vb(const Oid& oid, const SnmpSyntax& value) : oid_(oid), value_(value.clone()) {}
  Vb(const Vb& other) : oid_(other.oid_), value_(copy_of(other.value_)) {}
  Vb(Vb&&) noexcept = default;
  Vb& operator=(const Vb& other) {
    if (this != &other) {
      oid_ = other.oid_;
      value_.reset(copy_of(other.value_));
    }
    return *this;
  }
  Vb& operator=(Vb&&) noexcept = default;

  const Oid& get_oid() const { return oid_; }
  void set_oid(const Oid& oid) { oid_ = oid; }
  const SnmpSyntax& get_value() const { return value_ ? *value_ : null_value(); }
  unsigned char get_syntax() const { return value_ ? value_->get_syntax() : sNMP_SYNTAX_NULL; }
  void set_value(const SnmpSyntax& value) { value_.reset(value.clone()); }
  // Takes ownership of value.
  void adopt_value(SnmpSyntax* value) { value_.reset(value); }
  void set_null() { value_.reset(); }
  void set_exception(unsigned char exception_syntax) { value_.reset(new Null(exception_syntax)); }

 private:
  static SnmpSyntax* copy_of(const std::unique_ptr<SnmpSyntax>& value) { return value ? value->clone() : nullptr; }
  static const SnmpSyntax& null_value() {
    static const Null null;
    return null;
  }

  Oid oid_;
  std::unique_ptr<SnmpSyntax> value_;
};

// A PDU of any type. For GetBulk, non_repeaters and max_repetitions travel in
// the places of error-status and error-index.
struct Pdu {
  unsigned char type = sNMP_PDU_GET;
  std::int32_t request_id = 0;
  std::int32_t error_status = 0;
  std::int32_t error_index = 0;
  std::vector<Vb> vbs;

  std::int32_t non_repeaters() const { return error_status; }
  std::int32_t max_repetitions() const { return error_index; }
};

}  // namespace Snmp_pp
