#include "snmp/log.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>

#include "platform/file_paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace Snmp_pp {
namespace {

constexpr int kClassCount = 6;
constexpr unsigned char kMaxLevel = 15;
// error, warning, event, info, debug, user
constexpr unsigned char kDefaultFilters[kClassCount] = {9, 9, 4, 6, 7, 15};
constexpr const char* kClassNames[kClassCount] = {"ERROR", "WARNING", "EVENT",
                                                  "INFO",  "DEBUG",   "USER"};

// Position of a class code in the filter table, -1 for anything else.
int classIndex(int log_class) {
  switch (log_class) {
    case ERROR_LOG: return 0;
    case WARNING_LOG: return 1;
    case EVENT_LOG: return 2;
    case INFO_LOG: return 3;
    case DEBUG_LOG: return 4;
    case USER_LOG: return 5;
    default: return -1;
  }
}

bool isKeptFilterValue(unsigned char filter) {
  return filter <= kMaxLevel || filter == LOG_CLASS_OFF;
}

// Never destroyed, so that a thread still logging while the process exits
// does not meet a dead mutex.
std::recursive_mutex& processLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

using ProcessLockGuard = std::lock_guard<std::recursive_mutex>;

std::atomic<AgentLog*> installedLogger{nullptr};
LogEntry* currentEntry = nullptr;  // guarded by processLock()

void toLocalTime(std::time_t seconds, std::tm& local) {
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
}

// "YYYY-MM-DD HH:MM:SS.mmm" in local time.
std::string timeStamp() {
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  const long millis = static_cast<long>(
      duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  toLocalTime(system_clock::to_time_t(now), local);
  char seconds[32];
  std::strftime(seconds, sizeof seconds, "%Y-%m-%d %H:%M:%S", &local);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%s.%03ld", seconds, millis);
  return stamp;
}

// The system's own number for the thread, as its debuggers and process
// viewers show it. Kept in a plain character array: MinGW-w64 frees
// thread-local storage before it runs the destructors of objects kept there.
const char* threadName() {
  thread_local char name[32] = "";
  if (name[0] == '\0') {
    std::ostringstream text;
#ifdef _WIN32
    text << ::GetCurrentThreadId();
#else
    text << std::this_thread::get_id();
#endif
    std::snprintf(name, sizeof name, "%s", text.str().c_str());
  }
  return name;
}

// Only for entries of a known class: the filter lets no other through.
std::string formatLine(const LogEntry& entry) {
  std::string line = timeStamp();
  line += ' ';
  line += threadName();
  line += ' ';
  line += kClassNames[classIndex(entry.get_class())];
  line += '(';
  line += std::to_string(entry.get_level());
  line += ") ";
  line += entry.get_module();
  line += ": ";
  line += entry.get_text();
  line += '\n';
  return line;
}

void writeWhole(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

bool endsProcess(const LogEntry& entry) {
  return entry.get_class() == ERROR_LOG && entry.get_level() == 0;
}

template <typename AppendItems>
void logOneEntry(const char* module, unsigned char type, AppendItems appendItems) {
  if (!DefaultLog::log()->log_needed(module, type)) return;
  ProcessLockGuard guard(processLock());
  DefaultLog::create_log_entry(module, type);
  appendItems(*DefaultLog::log_entry());
  *DefaultLog::log() += DefaultLog::log_entry();
  DefaultLog::delete_log_entry();
}

}  // namespace

LogEntry::LogEntry(const char* module, unsigned char type)
    : module_(module ? module : ""), type_(type) {}

LogEntry& LogEntry::operator+=(const char* text) {
  if (text) text_ += text;
  return *this;
}

LogEntry& LogEntry::operator+=(const long number) {
  text_ += ": (";
  text_ += std::to_string(number);
  text_ += ')';
  return *this;
}

AgentLog::AgentLog() {
  for (int i = 0; i < kClassCount; ++i) filters_[i].store(kDefaultFilters[i]);
}

void AgentLog::set_filter(int log_class, unsigned char filter) {
  const int index = classIndex(log_class);
  if (index < 0 || !isKeptFilterValue(filter)) return;
  filters_[index].store(filter, std::memory_order_relaxed);
}

unsigned char AgentLog::get_filter(int log_class) const {
  const int index = classIndex(log_class);
  return index < 0 ? LOG_CLASS_OFF : filters_[index].load(std::memory_order_relaxed);
}

bool AgentLog::log_needed(const char* /*module*/, unsigned char type) const {
  const unsigned char filter = get_filter(type & 0xF0);
  return filter != LOG_CLASS_OFF && (type & 0x0F) <= filter;
}

AgentLogImpl::AgentLogImpl(const char* file_name) : out_(stdout) {
  if (!file_name || !*file_name) return;
  if (std::FILE* file = platform::openForAppend(file_name)) out_ = file;
}

AgentLogImpl::~AgentLogImpl() {
  if (out_ == stdout) {
    std::fflush(out_);
  } else {
    std::fclose(out_);
  }
}

AgentLog& AgentLogImpl::operator+=(const LogEntry* entry) {
  if (!entry || !log_needed(entry->get_module().c_str(), entry->get_type())) return *this;
  ProcessLockGuard guard(processLock());
  writeWhole(out_, formatLine(*entry));
  if (endsProcess(*entry)) {
    writeWhole(out_, "Exiting now\n");
    std::raise(SIGTERM);
  }
  return *this;
}

void DefaultLog::init(AgentLog* logger) {
  ProcessLockGuard guard(processLock());
  delete installedLogger.exchange(logger);
}

AgentLog* DefaultLog::log() {
  if (AgentLog* logger = installedLogger.load(std::memory_order_acquire)) return logger;
  ProcessLockGuard guard(processLock());
  AgentLog* logger = installedLogger.load(std::memory_order_relaxed);
  if (!logger) {
    logger = new AgentLogImpl();
    installedLogger.store(logger, std::memory_order_release);
  }
  return logger;
}

void DefaultLog::cleanup() {
  ProcessLockGuard guard(processLock());
  delete installedLogger.exchange(nullptr);
}

void DefaultLog::lock() { processLock().lock(); }

void DefaultLog::unlock() { processLock().unlock(); }

void DefaultLog::create_log_entry(const char* module, unsigned char type) {
  ProcessLockGuard guard(processLock());
  delete currentEntry;
  currentEntry = new LogEntry(module, type);
}

LogEntry* DefaultLog::log_entry() { return currentEntry; }

void DefaultLog::delete_log_entry() {
  ProcessLockGuard guard(processLock());
  delete currentEntry;
  currentEntry = nullptr;
}

void log_message(const char* module, unsigned char type, const char* text) {
  logOneEntry(module, type, [text](LogEntry& entry) { entry += text; });
}

void log_message(const char* module, unsigned char type, const char* text, long number) {
  logOneEntry(module, type, [text, number](LogEntry& entry) {
    entry += text;
    entry += number;
  });
}

}  // namespace Snmp_pp
