// The MIB: the registry of every object, the owner of groups, objects and the
// worker pool, and the request processing of RFC 3416 over them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "agent_framework/mib_entry.h"
#include "agent_framework/mib_group.h"
#include "agent_framework/persistence.h"
#include "agent_framework/request.h"
#include "agent_framework/thread_pool.h"

namespace Agentpp {

using namespace Snmp_pp;

class RequestList;

class Mib {
 public:
  Mib();
  // Joins the workers, saves the persistent groups when the persistence
  // folder exists, then deletes the groups and then the objects. A SET that
  // changed objects of a persistent group saves that group too, once it
  // has committed.
  virtual ~Mib();
  Mib(const Mib&) = delete;
  Mib& operator=(const Mib&) = delete;

  // Registers a group and each of its objects, or a single object; the Mib
  // owns them from now on. An object whose OID is already registered, or
  // lies in the subtree of a registered object or holds one in its own, is
  // refused: logged, deleted, and (for a single entry) null is returned.
  MibEntry* add(MibEntry* entry);
  // Makes a pool of four workers when none was given and loads the saved
  // data of the persistent groups.
  bool init();
  // Hands req to an idle worker (waiting while all are busy) and returns once
  // one took it; the Mib deletes req after answering it.
  void process_request(Request* req);
  // Idle housekeeping: nothing expires in this agent.
  void cleanup();

  // The Mib owns the pool from now on.
  void set_thread_pool(ThreadPool* pool);
  ThreadPool* get_thread_pool() { return pool_; }
  // Not owned. Responses go to the list for encoding and sending.
  void set_request_list(RequestList* list);
  // Not owned; in place of a request list.
  void set_response_sink(ResponseSink* sink) { sink_ = sink; }

  // Folder of the persistent groups' files ("config/" unless changed).
  void set_persistent_folder(const std::string& folder) { persistent_folder_ = folder; }

  // The object registered under exactly oid, or null.
  MibEntry* get(const Oidx& oid);

  // Serves req on the calling thread and hands it to the response sink
  // (the workers run this; tests may call it directly). req stays the caller's.
  void serve(Request* req);

 private:
  // Ordered by a comparison that takes a plain Oid too: looking a request's
  // name up makes no copy of it.
  using ObjectMap = std::map<Oidx, MibEntry*, std::less<>>;

  // Registration, under the lookup lock.
  MibEntry* add_group(MibGroup* group);
  MibEntry* add_object(MibEntry* object);
  bool clashes(const Oidx& oid) const;
  void refuse(MibEntry* entry);

  // Lookups take the lookup lock and call the found entry's update under it.
  // The entry whose subtree holds name, or null.
  MibEntry* lookup_holder(Request* req, const Oid& name);
  // The entry whose subtree holds name, else the first entry after name.
  // hint (may be null) is tried before the registry is searched.
  MibEntry* lookup_for_next(Request* req, const Oid& name, MibEntry* hint);
  // The first entry after the subtree of key.
  MibEntry* lookup_after(Request* req, const Oidx& key);

  void serve_get(Request* req);
  void serve_next(Request* req);
  void serve_bulk(Request* req);
  void serve_set(Request* req);
  void get_one(Request* req, int ind);
  // Serves a get-next of binding ind. answered holds the entry that answered
  // the binding before (or null) and is set to the one that answers this one.
  bool next_one(Request* req, int ind, MibEntry*& answered);
  void finish(Request* req);

  void retire(Request* req);
  void delete_retired();

  void load_persistent_groups();
  void save_persistent_groups();
  // The persistent groups holding any of targets, each saved once. A failed
  // save leaves the values in memory; they are saved again later.
  void save_groups_of(const std::vector<MibEntry*>& targets);
  void save_group(const PersistenceFolder& folder, MibGroup* group);

  std::mutex lookup_lock_;  // the MIB-wide lookup lock
  ObjectMap objects_;
  std::vector<MibGroup*> groups_;
  ThreadPool* pool_ = nullptr;
  ResponseSink* sink_ = nullptr;
  std::mutex retired_lock_;
  std::vector<Request*> retired_;  // served, deleted by the next process_request
  std::string persistent_folder_ = "config/";
  // Objects of persistent groups, to the group that saves them.
  std::map<const MibEntry*, MibGroup*> saved_by_;
  // One save at a time: the last file written holds every committed value.
  std::mutex save_lock_;
  SaveFailureLog save_failures_;
};

}  // namespace Agentpp
