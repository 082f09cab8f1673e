// Installs a logger that keeps every entry it is handed, for the life of the
// object; the previous logger is dropped and a default one returns afterwards.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "snmp/log.h"

namespace zph_net::test {

struct CapturedEntry {
  std::string strModule;
  unsigned char nType;
  std::string strText;
};

class CapturingLog : public Snmp_pp::AgentLog {
 public:
  Snmp_pp::AgentLog& operator+=(const Snmp_pp::LogEntry* pEntry) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_entries.push_back({pEntry->get_module(), pEntry->get_type(), pEntry->get_text()});
    return *this;
  }
  std::vector<CapturedEntry> entries() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_entries;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<CapturedEntry> m_entries;
};

class LogCapture {
 public:
  LogCapture() : m_pLog(new CapturingLog) { Snmp_pp::DefaultLog::init(m_pLog); }
  ~LogCapture() { Snmp_pp::DefaultLog::cleanup(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  CapturingLog& log() { return *m_pLog; }
  std::vector<CapturedEntry> entries() const { return m_pLog->entries(); }
  // The entries' texts, each prefixed with its level ("1 sigar_cpu_get(): (5)").
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    for (const CapturedEntry& entry : entries()) {
      lines.push_back(std::to_string(entry.nType & 0x0F) + " " + entry.strText);
    }
    return lines;
  }

 private:
  CapturingLog* m_pLog;  // owned by DefaultLog
};

}  // namespace zph_net::test
