// A group of MIB objects under one subtree. The group only lists its
// objects: registering the group with the Mib hands them all to the Mib,
// and the group's destructor deletes none of them.
#pragma once

#include <string>
#include <vector>

#include "agent_framework/mib_entry.h"

namespace Agentpp {

using namespace Snmp_pp;

class MibGroup : public MibEntry {
 public:
  // A group that is never saved or loaded.
  explicit MibGroup(const Oidx& oid);
  // A persistent group, saved to and loaded from a file of that name.
  MibGroup(const Oidx& oid, const char* persistent_name);
  ~MibGroup() override;

  // Appends an object; returns it.
  MibEntry* add(MibEntry* object);
  // Takes an object off the list (the Mib refused it); the group never owned it.
  void forget(MibEntry* object);
  const std::vector<MibEntry*>& objects() const { return objects_; }

  bool is_persistent() const { return !persistent_name_.empty(); }
  const std::string& get_persistent_name() const { return persistent_name_; }
  // The group's persistent data as text. The base saves every writable
  // scalar of the group, one line each.
  virtual std::string save_data() const;
  // Applies saved text; false when it is malformed (nothing is applied then).
  virtual bool load_data(const std::string& text);

  // Called by Mib::init once every group is registered, before saved data
  // is loaded and before any request is served.
  virtual void init() {}

  MibGroup* as_group() override { return this; }

 private:
  std::vector<MibEntry*> objects_;
  std::string persistent_name_;
};

}  // namespace Agentpp
