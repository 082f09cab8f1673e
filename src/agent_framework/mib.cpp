#include "agent_framework/mib.h"

#include <algorithm>

#include "agent_framework/framework_log.h"
#include "agent_framework/persistence.h"
#include "agent_framework/request_list.h"
#include "agent_framework/spin_wait.h"
#include "snmp/ber.h"

namespace Agentpp {

namespace {

constexpr int kDefaultWorkers = 4;

// The fewest octets an encodable binding takes: SEQUENCE, a one-octet OID
// and a NULL. A GetBulk response never needs room for more bindings than its
// budget fits of these.
constexpr std::size_t kSmallestVarbindSize = 2 + 3 + 2;

// SNMPv2 error-status to SNMPv1 (RFC 3584 §4.4).
std::int32_t v1_error_status(std::int32_t status) {
  switch (status) {
    case SNMP_ERROR_NO_ACCESS:
    case SNMP_ERROR_NOT_WRITEABLE:
    case SNMP_ERROR_NO_CREATION:
    case SNMP_ERROR_INCONSIS_NAME:
    case SNMP_ERROR_AUTH_ERR:
      return SNMP_ERROR_NO_SUCH_NAME;
    case SNMP_ERROR_WRONG_VALUE:
    case SNMP_ERROR_WRONG_ENCODING:
    case SNMP_ERROR_WRONG_TYPE:
    case SNMP_ERROR_WRONG_LENGTH:
    case SNMP_ERROR_INCONSIST_VAL:
      return SNMP_ERROR_BAD_VALUE;
    case SNMP_ERROR_RESOURCE_UNAVAIL:
    case SNMP_ERROR_COMITFAIL:
    case SNMP_ERROR_UNDO_FAIL:
      return SNMP_ERROR_GENERAL_VB_ERR;
    default:
      return status;
  }
}

// A value an SNMPv1 response cannot carry: an exception, or a Counter64.
bool v1_absent(const SnmpSyntax& value) {
  const unsigned char syntax = value.get_syntax();
  return is_exception_syntax(syntax) || syntax == sNMP_SYNTAX_CNTR64;
}

}  // namespace

Mib::Mib() = default;

Mib::~Mib() {
  delete pool_;
  pool_ = nullptr;
  delete_retired();
  save_persistent_groups();
  for (MibGroup* group : groups_) delete group;
  for (auto& object : objects_) delete object.second;
}

MibEntry* Mib::add(MibEntry* entry) {
  if (entry == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(lookup_lock_);
  if (MibGroup* group = entry->as_group()) return add_group(group);
  return add_object(entry);
}

MibEntry* Mib::add_group(MibGroup* group) {
  if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) return group;
  groups_.push_back(group);
  const std::vector<MibEntry*> members = group->objects();
  for (MibEntry* member : members) {
    if (MibGroup* inner = member->as_group()) {
      add_group(inner);
    } else if (clashes(member->key())) {
      group->forget(member);
      refuse(member);
    } else {
      objects_.emplace(member->key(), member);
      if (group->is_persistent()) saved_by_.emplace(member, group);
    }
  }
  return group;
}

MibEntry* Mib::add_object(MibEntry* object) {
  if (clashes(object->key())) {
    refuse(object);
    return nullptr;
  }
  objects_.emplace(object->key(), object);
  return object;
}

bool Mib::clashes(const Oidx& oid) const {
  // Registered subtrees never overlap, so only the neighbours can clash.
  auto after = objects_.lower_bound(oid);
  if (after != objects_.end() && oid.is_root_of(after->first)) return true;
  return after != objects_.begin() && std::prev(after)->first.is_root_of(oid);
}

void Mib::refuse(MibEntry* entry) {
  log_framework(WARNING_LOG | 1, "Mib: entry refused, its OID clashes with a registered one: ",
                entry->key().get_printable());
  delete entry;
}

bool Mib::init() {
  if (pool_ == nullptr) pool_ = new ThreadPool(kDefaultWorkers);
  for (MibGroup* group : groups_) group->init();
  load_persistent_groups();
  return true;
}

void Mib::process_request(Request* req) {
  if (req == nullptr) return;
  if (pool_ == nullptr) {
    serve(req);
    delete req;
    return;
  }
  delete_retired();
  pool_->execute([this, req] {
    serve(req);
    retire(req);
  });
}

// A request is made on the thread that calls process_request and is deleted
// there too: freeing on a worker what another thread allocated sends every
// free through the allocator's shared lists, under a lock the allocating
// thread needs as well. The worker frees the response it built itself.
void Mib::retire(Request* req) {
  std::vector<Vb>().swap(req->response().vbs);
  BriefLock guard(retired_lock_);
  retired_.push_back(req);
}

void Mib::delete_retired() {
  BriefLock guard(retired_lock_);
  for (Request* req : retired_) delete req;
  retired_.clear();
}

void Mib::cleanup() {}

void Mib::set_thread_pool(ThreadPool* pool) {
  if (pool == pool_) return;
  delete pool_;
  pool_ = pool;
}

void Mib::set_request_list(RequestList* list) { sink_ = list; }

MibEntry* Mib::get(const Oidx& oid) {
  std::lock_guard<std::mutex> guard(lookup_lock_);
  auto found = objects_.find(oid);
  return found != objects_.end() ? found->second : nullptr;
}

MibEntry* Mib::lookup_holder(Request* req, const Oid& name) {
  BriefLock guard(lookup_lock_);
  auto after = objects_.upper_bound(name);
  if (after == objects_.begin()) return nullptr;
  MibEntry* holder = std::prev(after)->second;
  if (!holder->key().is_root_of(name)) return nullptr;
  holder->update(req);
  return holder;
}

// Walks ask for name after name in one entry, so the entry that answered the
// name before usually holds the next too. Registered subtrees never overlap
// and no entry is removed while the Mib lives, so an entry whose subtree
// holds name is the one the search would find.
MibEntry* Mib::lookup_for_next(Request* req, const Oid& name, MibEntry* hint) {
  BriefLock guard(lookup_lock_);
  MibEntry* entry = nullptr;
  if (hint != nullptr && hint->key().is_root_of(name)) {
    entry = hint;
  } else {
    auto after = objects_.upper_bound(name);
    if (after != objects_.begin() && std::prev(after)->first.is_root_of(name)) {
      entry = std::prev(after)->second;
    } else if (after != objects_.end()) {
      entry = after->second;
    }
  }
  if (entry != nullptr) entry->update(req);
  return entry;
}

MibEntry* Mib::lookup_after(Request* req, const Oidx& key) {
  BriefLock guard(lookup_lock_);
  auto after = objects_.upper_bound(key);
  if (after == objects_.end()) return nullptr;
  after->second->update(req);
  return after->second;
}

void Mib::serve(Request* req) {
  switch (req->get_type()) {
    case sNMP_PDU_GET:
      serve_get(req);
      break;
    case sNMP_PDU_GETNEXT:
      serve_next(req);
      break;
    case sNMP_PDU_GETBULK:
      serve_bulk(req);
      break;
    case sNMP_PDU_SET:
      serve_set(req);
      break;
    default:
      return;  // no application takes other PDUs
  }
  finish(req);
}

void Mib::get_one(Request* req, int ind) {
  if (!req->is_in_view(req->get_oid(ind))) {
    req->set_exception(ind, sNMP_SYNTAX_NOSUCHOBJECT);
    return;
  }
  MibEntry* entry = lookup_holder(req, req->get_oid(ind));
  if (entry == nullptr) {
    req->set_exception(ind, sNMP_SYNTAX_NOSUCHOBJECT);
    return;
  }
  ThreadSynchronize hold(*entry);
  entry->serve_get(req, ind);
}

bool Mib::next_one(Request* req, int ind, MibEntry*& answered) {
  MibEntry* entry = lookup_for_next(req, req->get_oid(ind), answered);
  while (entry != nullptr) {
    {
      ThreadSynchronize hold(*entry);
      if (entry->serve_next(req, ind)) {
        answered = entry;
        return true;
      }
    }
    entry = lookup_after(req, entry->key());
  }
  return false;
}

void Mib::serve_get(Request* req) {
  for (int ind = 0; ind < req->response_size(); ++ind) get_one(req, ind);
}

void Mib::serve_next(Request* req) {
  MibEntry* answered = nullptr;
  for (int ind = 0; ind < req->response_size(); ++ind) {
    if (!next_one(req, ind, answered)) req->set_exception(ind, sNMP_SYNTAX_ENDOFMIBVIEW);
  }
}

// RFC 3416 §4.2.3, cut to the response's room instead of tooBig. Only when not
// even the first binding fits is the answer tooBig: an empty list without an
// error would make a manager's walk ask the same again for ever.
void Mib::serve_bulk(Request* req) {
  const std::vector<Vb>& asked = req->get_pdu().vbs;
  const int count = static_cast<int>(asked.size());
  const int non_repeaters = std::min(std::max(req->get_pdu().non_repeaters(), 0), count);
  const int repetitions = std::max(req->get_pdu().max_repetitions(), 0);
  const int repeaters = count - non_repeaters;
  std::vector<Vb>& answer = req->response().vbs;
  answer.clear();
  answer.reserve(std::min(static_cast<std::size_t>(non_repeaters) +
                              static_cast<std::size_t>(repetitions) * static_cast<std::size_t>(repeaters),
                          req->get_vb_budget() / kSmallestVarbindSize + 1));
  std::size_t used = 0;
  MibEntry* answered = nullptr;

  // The binding is added first and its name copied in afterwards: the name
  // may be an earlier binding's, which adding could move.
  auto append_next = [&](const std::vector<Vb>& names, std::size_t from, bool ended) {
    answer.emplace_back();
    answer.back().set_oid(names[from].get_oid());
    const int ind = static_cast<int>(answer.size()) - 1;
    if (ended || !next_one(req, ind, answered)) req->set_exception(ind, sNMP_SYNTAX_ENDOFMIBVIEW);
    const std::size_t size = encoded_varbind_size(answer.back());
    if (used + size > req->get_vb_budget()) {
      answer.pop_back();
      if (answer.empty()) req->set_error(-1, SNMP_ERROR_TOO_BIG);
      return false;
    }
    used += size;
    return true;
  };

  for (int i = 0; i < non_repeaters; ++i) {
    if (!append_next(asked, static_cast<std::size_t>(i), false)) return;
  }
  for (int round = 0; round < repetitions && repeaters > 0; ++round) {
    bool all_ended = true;
    for (int j = 0; j < repeaters; ++j) {
      bool appended = false;
      if (round == 0) {
        appended = append_next(asked, static_cast<std::size_t>(non_repeaters + j), false);
      } else {
        const std::size_t previous = static_cast<std::size_t>(non_repeaters + (round - 1) * repeaters + j);
        appended = append_next(answer, previous, answer[previous].get_syntax() == sNMP_SYNTAX_ENDOFMIBVIEW);
      }
      if (!appended) return;
      if (answer.back().get_syntax() != sNMP_SYNTAX_ENDOFMIBVIEW) all_ended = false;
    }
    if (all_ended) return;
  }
}

// RFC 3416 §4.2.5: every binding is checked before any is stored; a failed
// store undoes the ones before it. The objects are locked in ascending OID
// order under the SET turn, so two SETs never deadlock.
void Mib::serve_set(Request* req) {
  Request::SetTurn turn;
  const int count = req->response_size();
  std::vector<MibEntry*> targets(static_cast<std::size_t>(count), nullptr);
  for (int ind = 0; ind < count; ++ind) {
    const Oid& name = req->get_oid(ind);
    if (!req->is_in_view(name)) {
      req->set_error(ind, SNMP_ERROR_NO_ACCESS);
      return;
    }
    targets[static_cast<std::size_t>(ind)] = lookup_holder(req, name);
    if (targets[static_cast<std::size_t>(ind)] == nullptr) {
      req->set_error(ind, SNMP_ERROR_NOT_WRITEABLE);
      return;
    }
  }
  std::vector<MibEntry*> locked = targets;
  std::sort(locked.begin(), locked.end(), [](MibEntry* a, MibEntry* b) { return a->key() < b->key(); });
  locked.erase(std::unique(locked.begin(), locked.end()), locked.end());
  for (MibEntry* entry : locked) entry->start_synch();

  int failed = -1;
  std::int32_t status = SNMP_ERROR_SUCCESS;
  for (int ind = 0; ind < count && failed < 0; ++ind) {
    status = targets[static_cast<std::size_t>(ind)]->prepare_set(req, ind);
    if (status != SNMP_ERROR_SUCCESS) failed = ind;
  }
  for (int ind = 0; ind < count && failed < 0; ++ind) {
    if (targets[static_cast<std::size_t>(ind)]->commit_set(req, ind) == SNMP_ERROR_SUCCESS) continue;
    for (int back = ind - 1; back >= 0; --back) targets[static_cast<std::size_t>(back)]->undo_set(req, back);
    status = SNMP_ERROR_COMITFAIL;
    failed = ind;
  }
  for (int ind = 0; ind < count; ++ind) targets[static_cast<std::size_t>(ind)]->end_set(req, ind);
  for (auto entry = locked.rbegin(); entry != locked.rend(); ++entry) (*entry)->end_synch();
  if (failed >= 0) {
    req->set_error(failed, status);
    return;
  }
  save_groups_of(locked);
}

void Mib::finish(Request* req) {
  Pdu& response = req->response();
  if (req->get_version() == version1) {
    if (response.error_status == SNMP_ERROR_SUCCESS) {
      for (int ind = 0; ind < req->response_size(); ++ind) {
        if (v1_absent(req->get_response_vb(ind).get_value())) {
          req->set_error(ind, SNMP_ERROR_NO_SUCH_NAME);
          break;
        }
      }
    }
    response.error_status = v1_error_status(response.error_status);
    // An SNMPv1 error response echoes the request's bindings (RFC 1157 §4.1).
    if (response.error_status != SNMP_ERROR_SUCCESS) response.vbs = req->get_pdu().vbs;
  }
  if (sink_ != nullptr) sink_->send_response(req);
}

void Mib::load_persistent_groups() {
  const PersistenceFolder folder(persistent_folder_);
  for (MibGroup* group : groups_) {
    if (!group->is_persistent()) continue;
    std::string text;
    if (folder.load(group->get_persistent_name(), text) != PersistenceFolder::Loaded::kRead) continue;
    if (!group->load_data(text)) folder.keep_aside(group->get_persistent_name());
  }
}

void Mib::save_persistent_groups() {
  const PersistenceFolder folder(persistent_folder_);
  if (!folder.exists()) return;
  for (MibGroup* group : groups_) {
    if (group->is_persistent()) save_group(folder, group);
  }
}

void Mib::save_groups_of(const std::vector<MibEntry*>& targets) {
  std::vector<MibGroup*> groups;
  for (MibEntry* target : targets) {
    const auto saved = saved_by_.find(target);
    if (saved == saved_by_.end()) continue;
    if (std::find(groups.begin(), groups.end(), saved->second) == groups.end()) groups.push_back(saved->second);
  }
  if (groups.empty()) return;
  const PersistenceFolder folder(persistent_folder_);
  if (!folder.exists()) return;
  for (MibGroup* group : groups) save_group(folder, group);
}

void Mib::save_group(const PersistenceFolder& folder, MibGroup* group) {
  std::lock_guard<std::mutex> guard(save_lock_);
  folder.save(group->get_persistent_name(), group->save_data(), save_failures_);
}

}  // namespace Agentpp
