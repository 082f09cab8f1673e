// In-process helpers for tests of MIB objects: a Mib whose responses are
// collected instead of sent, requests built from dotted OIDs, and the
// response bindings rendered as "oid = value" lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agent_framework/mib.h"
#include "agent_framework/request.h"
#include "snmp/log.h"
#include "snmp/pdu.h"

namespace hp_test {

using namespace Agentpp;

// Collects every response the Mib hands on, from any thread.
class ResponseCollector : public ResponseSink {
 public:
  void send_response(Request* req) override {
    std::lock_guard<std::mutex> guard(lock_);
    responses_.push_back(req->response());
    arrived_.notify_all();
  }
  // Waits until count responses have arrived; false on timeout.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> guard(lock_);
    return arrived_.wait_for(guard, timeout, [&] { return responses_.size() >= count; });
  }
  std::size_t count() {
    std::lock_guard<std::mutex> guard(lock_);
    return responses_.size();
  }
  Pdu last() {
    std::lock_guard<std::mutex> guard(lock_);
    return responses_.empty() ? Pdu() : responses_.back();
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<Pdu> responses_;
};

// The view of the agent's community: 1.3.6.1.2 and 1.3.6.1.4.
inline VacmResult common_view(const Vacm*, const OctetStr&, const Oid& oid) {
  return Oid("1.3.6.1.2").is_root_of(oid) || Oid("1.3.6.1.4").is_root_of(oid) ? VACM_accessAllowed
                                                                               : VACM_notInView;
}

inline Pdu make_pdu(unsigned char type, std::initializer_list<const char*> oids) {
  Pdu pdu;
  pdu.type = type;
  pdu.request_id = 42;
  for (const char* oid : oids) pdu.vbs.emplace_back(Oid(oid));
  return pdu;
}

inline Pdu make_bulk(int non_repeaters, int max_repetitions, std::initializer_list<const char*> oids) {
  Pdu pdu = make_pdu(sNMP_PDU_GETBULK, oids);
  pdu.error_status = non_repeaters;
  pdu.error_index = max_repetitions;
  return pdu;
}

inline Pdu make_set(std::vector<std::pair<const char*, const SnmpSyntax*>> bindings) {
  Pdu pdu;
  pdu.type = sNMP_PDU_SET;
  pdu.request_id = 42;
  for (const auto& binding : bindings) pdu.vbs.emplace_back(Oid(binding.first), *binding.second);
  return pdu;
}

// "oid = value", with exception values by name.
inline std::string render(const Vb& vb) { return vb.get_oid().get_printable() + " = " + vb.get_value().get_printable(); }

inline std::vector<std::string> render(const Pdu& pdu) {
  std::vector<std::string> lines;
  for (const Vb& vb : pdu.vbs) lines.push_back(render(vb));
  return lines;
}

// A request as the request list would make it for the agent's community.
inline Request* make_request(const Pdu& pdu, int version = Snmp_pp::version2c, ViewCheck view = &common_view) {
  auto* req = new Request(pdu, version);
  req->set_security(version == Snmp_pp::version1 ? 1 : 2, OctetStr("public"), 1);
  req->set_view(OctetStr("commonView"), nullptr, view);
  return req;
}

// One request of one binding, served by mib on the calling thread with
// every OID in view; the response.
inline Pdu ask(Mib& mib, unsigned char type, const char* oid, const SnmpSyntax& value = Null(),
               int version = Snmp_pp::version2c) {
  ResponseCollector responses;
  mib.set_response_sink(&responses);
  Pdu pdu;
  pdu.type = type;
  pdu.vbs.emplace_back(Oid(oid), value);
  Request request(pdu, version);
  mib.serve(&request);
  mib.set_response_sink(nullptr);
  return responses.last();
}

inline const SnmpSyntax& value_of(const Pdu& response) { return response.vbs.at(0).get_value(); }

// A Mib whose responses are collected.
class MibHarness {
 public:
  MibHarness() { mib.set_response_sink(&responses); }

  // Serves pdu on the calling thread and returns the response.
  Pdu ask(const Pdu& pdu, int version = Snmp_pp::version2c, ViewCheck view = &common_view) {
    Request* req = make_request(pdu, version, view);
    mib.serve(req);
    delete req;
    return responses.last();
  }

  ResponseCollector responses;
  Mib mib;
};

// A one-way gate: threads wait until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    opened_.notify_all();
  }
  // False when the gate stayed shut for the whole timeout.
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> guard(lock_);
    return opened_.wait_for(guard, timeout, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Installs a logger that keeps every line it is given; removed again by
// the destructor.
class LogCapture {
 public:
  LogCapture() {
    auto* log = new Capturing(lines_, lock_);
    DefaultLog::init(log);
  }
  ~LogCapture() { DefaultLog::cleanup(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines of the given type byte (class | level) that contain text.
  int count(unsigned char type, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    int found = 0;
    for (const auto& line : lines_) {
      if (line.first == type && line.second.find(text) != std::string::npos) ++found;
    }
    return found;
  }

 private:
  using Line = std::pair<unsigned char, std::string>;
  class Capturing : public AgentLog {
   public:
    Capturing(std::vector<Line>& lines, std::mutex& lock) : lines_(lines), lock_(lock) {}
    AgentLog& operator+=(const LogEntry* entry) override {
      std::lock_guard<std::mutex> guard(lock_);
      lines_.emplace_back(entry->get_type(), entry->get_text());
      return *this;
    }

   private:
    std::vector<Line>& lines_;
    std::mutex& lock_;
  };

  std::mutex lock_;
  std::vector<Line> lines_;
};

}  // namespace hp_test
