// A leaf of the MIB tree: a scalar registered on its own, or a table column
// and the cells copied from it. A leaf owns its one value object.
#pragma once

#include <cstddef>
#include <memory>

#include "agent_framework/mib_entry.h"

namespace Agentpp {

using namespace Snmp_pp;

// Value modes: when a leaf's value counts as set.
// value_mode_unset: only once set_value or replace_value stored a value
// (a table cell that no refresh filled is answered as absent).
// value_mode_initial: the value given at construction counts as set.
constexpr int value_mode_unset = 0;
constexpr int value_mode_initial = 1;

class MibLeaf : public MibEntry {
 public:
  // Takes ownership of value; value mode 0.
  MibLeaf(const Oidx& oid, mib_access access, SnmpSyntax* value);
  MibLeaf(const Oidx& oid, mib_access access, SnmpSyntax* value, int value_mode);
  ~MibLeaf() override;

  // Copies the current value into the response binding ind. (For a table
  // cell found by get-next, the binding still holds the name asked: the
  // cell's name replaces it once the value answers.)
  virtual void get_request(Request* req, int ind);

  // Stores a new INTEGER holding the low 32 bits of value (whatever the
  // previous syntax) and marks the leaf as set.
  void set_value(const long value);
  // Deletes the old value, takes ownership of value and marks the leaf as set.
  void replace_value(SnmpSyntax* value);
  // Stores a copy of value and marks the leaf as set. A current value of the
  // same class (INTEGER, Counter64, OCTET STRING) is overwritten in place, so
  // refreshing a cell allocates nothing.
  void assign_value(const SnmpSyntax& value);
  const SnmpSyntax& get_value() const { return *value_; }
  bool is_set() const { return set_; }
  int get_value_mode() const { return value_mode_; }

  // A leaf of the same kind holding a copy of the value (as set or not as
  // this one); tables make their cells with it.
  virtual MibLeaf* clone() const;

  // As a scalar: the value for its own OID, noSuchInstance below it.
  void serve_get(Request* req, int ind) override;
  bool serve_next(Request* req, int ind) override;
  int prepare_set(Request* req, int ind) override;
  int commit_set(Request* req, int ind) override;
  void undo_set(Request* req, int ind) override;
  void end_set(Request* req, int ind) override;

  // The checks and the store of a SET on this leaf's value, shared by
  // scalars and table cells: access, then check_value.
  int check_set(const SnmpSyntax& value) const;
  void commit_value(const SnmpSyntax& value);
  void undo_value();
  void forget_undo();

 protected:
  MibLeaf(const MibLeaf& other);
  // Validates a value for a SET; the base accepts the syntax of the current
  // value only (wrongType otherwise). Returns an error-status.
  virtual int check_value(const SnmpSyntax& value) const;

 private:
  std::unique_ptr<SnmpSyntax> value_;
  std::unique_ptr<SnmpSyntax> undo_value_;
  bool undo_pending_ = false;
  bool undo_was_set_ = false;
  int value_mode_;
  bool set_;
};

// A DisplayString (RFC 2579): an OCTET STRING of min..max octets; a SET of
// another syntax is wrongType, of another length wrongLength.
class DisplayStringLeaf : public MibLeaf {
 public:
  DisplayStringLeaf(const Oidx& oid, mib_access access, OctetStr* value, std::size_t min_length = 0,
                    std::size_t max_length = 255);
  MibLeaf* clone() const override;

 protected:
  DisplayStringLeaf(const DisplayStringLeaf& other) = default;
  int check_value(const SnmpSyntax& value) const override;

 private:
  std::size_t min_length_;
  std::size_t max_length_;
};

// An INTEGER limited to min..max (enumerations too); wrongValue outside.
class IntegerRangeLeaf : public MibLeaf {
 public:
  IntegerRangeLeaf(const Oidx& oid, mib_access access, SnmpInt32* value, long min_value, long max_value);
  MibLeaf* clone() const override;

 protected:
  IntegerRangeLeaf(const IntegerRangeLeaf& other) = default;
  int check_value(const SnmpSyntax& value) const override;

 private:
  long min_value_;
  long max_value_;
};

}  // namespace Agentpp
