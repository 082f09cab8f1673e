#include "agent_framework/mib_entry.h"

namespace Agentpp {

MibEntry::MibEntry(const Oidx& oid, mib_access access) : oid_(oid), access_(access) {}

MibEntry::~MibEntry() = default;

void MibEntry::serve_get(Request* req, int ind) { req->set_exception(ind, sNMP_SYNTAX_NOSUCHOBJECT); }

bool MibEntry::serve_next(Request*, int) { return false; }

int MibEntry::prepare_set(Request*, int) { return SNMP_ERROR_NOT_WRITEABLE; }

int MibEntry::commit_set(Request*, int) { return SNMP_ERROR_COMITFAIL; }

void MibEntry::undo_set(Request*, int) {}

void MibEntry::end_set(Request*, int) {}

}  // namespace Agentpp
