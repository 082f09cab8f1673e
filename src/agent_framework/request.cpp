#include "agent_framework/request.h"

namespace Agentpp {

namespace {

std::mutex lock_queue_registry;
std::shared_ptr<std::mutex> lock_queue;

std::shared_ptr<std::mutex> current_lock_queue() {
  std::lock_guard<std::mutex> guard(lock_queue_registry);
  return lock_queue;
}

}  // namespace

Request::Request(const Pdu& pdu, int version) : pdu_(pdu), version_(version) {}

Request::Request(Pdu&& pdu, int version) : pdu_(std::move(pdu)), version_(version) {}

Pdu& Request::started_response() const {
  response_started_ = true;
  response_.type = sNMP_PDU_RESPONSE;
  response_.request_id = pdu_.request_id;
  response_.error_status = SNMP_ERROR_SUCCESS;
  response_.error_index = 0;
  if (pdu_.type != sNMP_PDU_GETBULK) response_.vbs = pdu_.vbs;
  return response_;
}

Request::~Request() = default;

void Request::init_lock_queue() {
  std::lock_guard<std::mutex> guard(lock_queue_registry);
  if (!lock_queue) lock_queue = std::make_shared<std::mutex>();
}

void Request::delete_lock_queue() {
  std::lock_guard<std::mutex> guard(lock_queue_registry);
  lock_queue.reset();
}

Request::SetTurn::SetTurn() : queue_(current_lock_queue()) {
  if (queue_) queue_->lock();
}

Request::SetTurn::~SetTurn() {
  if (queue_) queue_->unlock();
}

void Request::set_security(int model, const OctetStr& name, int level) {
  security_model_ = model;
  security_name_ = name;
  security_level_ = level;
}

void Request::set_view(const OctetStr& view_name, const Vacm* vacm, ViewCheck check) {
  view_name_ = view_name;
  vacm_ = vacm;
  view_check_ = check;
}

bool Request::is_in_view(const Oid& oid) const {
  return view_check_ == nullptr || view_check_(vacm_, view_name_, oid) == VACM_accessAllowed;
}

void Request::set_error(int ind, std::int32_t error_status) {
  Pdu& answer = response();
  answer.error_status = error_status;
  answer.error_index = ind < 0 ? 0 : ind + 1;
}

}  // namespace Agentpp
