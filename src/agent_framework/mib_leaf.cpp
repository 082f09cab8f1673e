#include "agent_framework/mib_leaf.h"

#include "agent_framework/request_rules.h"

#include <typeinfo>

namespace Agentpp {

namespace {

SnmpSyntax* value_or_null(SnmpSyntax* value) { return value != nullptr ? value : new Null(); }

// Exactly that class on both sides: a subclass may carry more than it copies.
template <class Syntax>
bool overwrite_same_class(SnmpSyntax& current, const SnmpSyntax& value) {
  if (typeid(current) != typeid(Syntax) || typeid(value) != typeid(Syntax)) return false;
  static_cast<Syntax&>(current) = static_cast<const Syntax&>(value);
  return true;
}

}  // namespace

MibLeaf::MibLeaf(const Oidx& oid, mib_access access, SnmpSyntax* value)
    : MibLeaf(oid, access, value, value_mode_unset) {}

MibLeaf::MibLeaf(const Oidx& oid, mib_access access, SnmpSyntax* value, int value_mode)
    : MibEntry(oid, access),
      value_(value_or_null(value)),
      value_mode_(value_mode),
      set_(value_mode == value_mode_initial) {}

MibLeaf::MibLeaf(const MibLeaf& other)
    : MibEntry(other.key(), other.get_access()),
      value_(other.value_->clone()),
      value_mode_(other.value_mode_),
      set_(other.set_) {}

MibLeaf::~MibLeaf() = default;

void MibLeaf::get_request(Request* req, int ind) { req->set_value(ind, *value_); }

void MibLeaf::set_value(const long value) {
  // The low 32 bits, wrapped (long may be 64 bits wide).
  assign_value(SnmpInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))));
}

void MibLeaf::replace_value(SnmpSyntax* value) {
  value_.reset(value_or_null(value));
  set_ = true;
}

void MibLeaf::assign_value(const SnmpSyntax& value) {
  if (!overwrite_same_class<SnmpInt32>(*value_, value) && !overwrite_same_class<Counter64>(*value_, value) &&
      !overwrite_same_class<OctetStr>(*value_, value)) {
    value_.reset(value.clone());
  }
  set_ = true;
}

MibLeaf* MibLeaf::clone() const { return new MibLeaf(*this); }

void MibLeaf::serve_get(Request* req, int ind) {
  if (req->get_oid(ind) == key()) {
    get_request(req, ind);
  } else {
    req->set_exception(ind, sNMP_SYNTAX_NOSUCHINSTANCE);
  }
}

bool MibLeaf::serve_next(Request* req, int ind) {
  if (!(req->get_oid(ind) < key()) || !req->is_in_view(key())) return false;
  Vb& vb = req->get_response_vb(ind);
  const Oid asked = vb.get_oid();
  vb.set_oid(key());
  get_request(req, ind);
  if (answers_next(*req, vb.get_value())) return true;
  vb.set_oid(asked);
  vb.set_null();
  return false;
}

int MibLeaf::prepare_set(Request* req, int ind) {
  if (req->get_oid(ind) != key()) return SNMP_ERROR_NOT_WRITEABLE;
  return check_set(req->get_response_vb(ind).get_value());
}

int MibLeaf::commit_set(Request* req, int ind) {
  commit_value(req->get_response_vb(ind).get_value());
  return SNMP_ERROR_SUCCESS;
}

void MibLeaf::undo_set(Request*, int) { undo_value(); }

void MibLeaf::end_set(Request*, int) { forget_undo(); }

int MibLeaf::check_set(const SnmpSyntax& value) const {
  if (get_access() != mib_read_write && get_access() != mib_read_create) return SNMP_ERROR_NOT_WRITEABLE;
  return check_value(value);
}

int MibLeaf::check_value(const SnmpSyntax& value) const {
  return value.get_syntax() == value_->get_syntax() ? SNMP_ERROR_SUCCESS : SNMP_ERROR_WRONG_TYPE;
}

void MibLeaf::commit_value(const SnmpSyntax& value) {
  // Only the first commit of one SET keeps the value to go back to.
  if (!undo_pending_) {
    undo_value_ = std::move(value_);
    undo_was_set_ = set_;
    undo_pending_ = true;
  }
  value_.reset(value.clone());
  set_ = true;
}

void MibLeaf::undo_value() {
  if (!undo_pending_) return;
  value_ = std::move(undo_value_);
  set_ = undo_was_set_;
  undo_pending_ = false;
}

void MibLeaf::forget_undo() {
  undo_value_.reset();
  undo_pending_ = false;
}

DisplayStringLeaf::DisplayStringLeaf(const Oidx& oid, mib_access access, OctetStr* value,
                                     std::size_t min_length, std::size_t max_length)
    : MibLeaf(oid, access, value != nullptr ? value : new OctetStr(""), value_mode_initial),
      min_length_(min_length),
      max_length_(max_length) {}

MibLeaf* DisplayStringLeaf::clone() const { return new DisplayStringLeaf(*this); }

int DisplayStringLeaf::check_value(const SnmpSyntax& value) const {
  if (value.get_syntax() != sNMP_SYNTAX_OCTETS) return SNMP_ERROR_WRONG_TYPE;
  const std::size_t length = static_cast<const OctetStr&>(value).len();
  if (length < min_length_ || length > max_length_) return SNMP_ERROR_WRONG_LENGTH;
  return SNMP_ERROR_SUCCESS;
}

IntegerRangeLeaf::IntegerRangeLeaf(const Oidx& oid, mib_access access, SnmpInt32* value, long min_value,
                                   long max_value)
    : MibLeaf(oid, access, value != nullptr ? value : new SnmpInt32(0), value_mode_initial),
      min_value_(min_value),
      max_value_(max_value) {}

MibLeaf* IntegerRangeLeaf::clone() const { return new IntegerRangeLeaf(*this); }

int IntegerRangeLeaf::check_value(const SnmpSyntax& value) const {
  if (value.get_syntax() != sNMP_SYNTAX_INT32) return SNMP_ERROR_WRONG_TYPE;
  const long number = static_cast<const SnmpInt32&>(value).value();
  return number < min_value_ || number > max_value_ ? SNMP_ERROR_WRONG_VALUE : SNMP_ERROR_SUCCESS;
}

}  // namespace Agentpp
