// The base of every node of the MIB tree: its OID, its access, its own lock,
// and the operations the request processing calls on it.
#pragma once

#include "agent_framework/oidx.h"
#include "agent_framework/request.h"
#include "agent_framework/thread_manager.h"

namespace Agentpp {

using namespace Snmp_pp;

enum mib_access {
  mib_not_accessible = 0,
  mib_read_only = 1,
  mib_read_write = 2,
  mib_read_create = 3,
  mib_accessible_for_notify = 4,
};

class MibGroup;
class MibTable;

class MibEntry : public ThreadManager {
 public:
  MibEntry(const Oidx& oid, mib_access access);
  ~MibEntry() override;

  // The OID the entry is registered under: a scalar's instance, a table's
  // entry, a group's subtree.
  const Oidx& key() const { return oid_; }
  mib_access get_access() const { return access_; }

  virtual MibGroup* as_group() { return nullptr; }
  virtual MibTable* as_table() { return nullptr; }

  // Called before the request processing looks into the entry, under the
  // MIB-wide lookup lock and without the entry's own lock.
  virtual void update(Request*) {}

  // The request processing calls the following with the entry's own lock
  // held. ind names the response binding.

  // Answers a get of the binding's name, which lies in this entry's subtree:
  // a value, or noSuchObject / noSuchInstance. The base answers noSuchObject.
  virtual void serve_get(Request* req, int ind);
  // Finds the first instance greater than the binding's name that exists
  // and is in the request's view, and stores its name and value; false when
  // there is none. The base has none.
  virtual bool serve_next(Request* req, int ind);

  // SET in two phases (RFC 3416 §4.2.5): prepare checks the binding and
  // returns an error-status; commit stores it and keeps what undo needs;
  // end_set forgets that. The base refuses with notWritable.
  virtual int prepare_set(Request* req, int ind);
  virtual int commit_set(Request* req, int ind);
  virtual void undo_set(Request* req, int ind);
  virtual void end_set(Request* req, int ind);

 private:
  Oidx oid_;
  mib_access access_;
};

}  // namespace Agentpp
