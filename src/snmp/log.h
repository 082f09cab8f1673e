// The process-wide logger: classes and levels, per-class filters, one line per
// entry. Entries carry only texts and numbers the caller appends one by one;
// there is no formatting call that could pull a secret into a line.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace Snmp_pp {

// Log classes; an entry's type byte is its class | its level (0..15).
constexpr unsigned char ERROR_LOG = 0x10;
constexpr unsigned char WARNING_LOG = 0x20;
constexpr unsigned char EVENT_LOG = 0x30;
constexpr unsigned char INFO_LOG = 0x40;
constexpr unsigned char DEBUG_LOG = 0x50;
constexpr unsigned char USER_LOG = 0x60;

// A filter value that switches a class off.
constexpr unsigned char LOG_CLASS_OFF = 255;

class LogEntry {
 public:
  LogEntry(const char* module, unsigned char type);

  // Appends a text item as it is.
  LogEntry& operator+=(const char* text);
  // Appends a number item, written as ": (" number ")".
  LogEntry& operator+=(const long number);

  unsigned char get_type() const { return type_; }
  unsigned char get_class() const { return type_ & 0xF0; }
  unsigned char get_level() const { return type_ & 0x0F; }
  const std::string& get_module() const { return module_; }
  // The items as they will follow the line's head.
  const std::string& get_text() const { return text_; }

 private:
  std::string module_;
  unsigned char type_;
  std::string text_;
};

class AgentLog {
 public:
  AgentLog();
  virtual ~AgentLog() = default;

  // Keeps 0..15, or 255 (class off); ignores any other value and unknown classes.
  void set_filter(int log_class, unsigned char filter);
  unsigned char get_filter(int log_class) const;
  // Whether an entry of this type passes its class's filter.
  bool log_needed(const char* module, unsigned char type) const;

  // Writes the entry as one line when its class filter lets it through. An
  // ERROR entry at level 0 is followed by the line "Exiting now" and SIGTERM.
  virtual AgentLog& operator+=(const LogEntry* entry) = 0;

 private:
  // Atomic so that a filter may change while other threads test entries.
  std::atomic<unsigned char> filters_[6];
};

// Writes to the named file (appended), or to standard output when the name is
// empty or the file cannot be opened.
class AgentLogImpl : public AgentLog {
 public:
  explicit AgentLogImpl(const char* file_name = nullptr);
  ~AgentLogImpl() override;
  AgentLogImpl(const AgentLogImpl&) = delete;
  AgentLogImpl& operator=(const AgentLogImpl&) = delete;

  AgentLog& operator+=(const LogEntry* entry) override;
  bool writes_to_stdout() const { return out_ == stdout; }

 private:
  std::FILE* out_;
};

// The installed logger and the one entry being built under the process-wide lock.
class DefaultLog {
 public:
  // Installs logger (owned from now on), deleting any previous one.
  static void init(AgentLog* logger);
  // The installed logger; a standard-output logger with the defaults when none is.
  static AgentLog* log();
  // Deletes the installed logger, which closes its file.
  static void cleanup();

  static void lock();
  static void unlock();
  static void create_log_entry(const char* module, unsigned char type);
  static LogEntry* log_entry();
  static void delete_log_entry();
};

// The whole sequence for one entry of a text and an optional number, for
// the framework's own messages.
void log_message(const char* module, unsigned char type, const char* text);
void log_message(const char* module, unsigned char type, const char* text, long number);

}  // namespace Snmp_pp
