#include "agent_framework/framework_log.h"

namespace Agentpp {

using namespace Snmp_pp;

void log_framework(unsigned char type, const char* text, const std::string& detail) {
  if (!DefaultLog::log()->log_needed(kFrameworkLogModule, type)) return;
  DefaultLog::lock();
  DefaultLog::create_log_entry(kFrameworkLogModule, type);
  *DefaultLog::log_entry() += text;
  *DefaultLog::log_entry() += detail.c_str();
  *DefaultLog::log() += DefaultLog::log_entry();
  DefaultLog::delete_log_entry();
  DefaultLog::unlock();
}

void log_framework(unsigned char type, const char* text) { log_message(kFrameworkLogModule, type, text); }

}  // namespace Agentpp
