#include "udp_get_transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace snmp_load {

UdpGetTransport::~UdpGetTransport() {
  if (fd_ >= 0) close(fd_);
}

bool UdpGetTransport::open(std::uint16_t port, std::string& error) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return (error = std::string("socket: ") + std::strerror(errno)), false;
  sockaddr_in agent{};
  agent.sin_family = AF_INET;
  agent.sin_port = htons(port);
  agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connected, so the kernel passes only the agent's datagrams to us.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&agent), sizeof agent) != 0) {
    return (error = std::string("connect: ") + std::strerror(errno)), false;
  }
  return true;
}

void UdpGetTransport::run(const RunBounds& bounds, LoadTally& tally) {
  bounds_ = &bounds;
  sent_ = 0;
  in_flight_ = 0;
  slots_.resize(static_cast<std::size_t>(bounds.outstanding));
  for (Slot& slot : slots_) slot.busy = false;
  top_up(Clock::now());
  while (in_flight_ > 0) {
    const Clock::time_point now = Clock::now();
    if (now >= bounds.give_up_at) break;
    pollfd ready{fd_, POLLIN, 0};
    if (spin_ || poll(&ready, 1, wait_ms(now)) > 0) receive_ready(tally);
    expire_overdue(Clock::now(), tally);
    top_up(Clock::now());
  }
  for (Slot& slot : slots_) {
    if (slot.busy) tally.record(Outcome::lost, Clock::duration::zero());
  }
  bounds_ = nullptr;
}

bool UdpGetTransport::send_on(std::size_t index) {
  Slot& slot = slots_[index];
  const std::uint32_t id = kFirstRequestId + slot.sequence++ * static_cast<std::uint32_t>(slots_.size()) +
                           static_cast<std::uint32_t>(index);
  const std::vector<unsigned char>& bytes = request_.with_request_id(id);
  slot.sent = Clock::now();
  if (send(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return false;
  slot.request_id = id;
  slot.busy = true;
  ++sent_;
  ++in_flight_;
  return true;
}

void UdpGetTransport::receive_ready(LoadTally& tally) {
  for (;;) {
    const ssize_t got = recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    if (got < 0) return;
    const Clock::time_point now = Clock::now();
    V2cResponse response;
    if (!read_v2c_response(buffer_.data(), static_cast<std::size_t>(got), request_.expected_varbinds(), response)) continue;
    const std::size_t index = (response.request_id - kFirstRequestId) % slots_.size();
    if (response.request_id < kFirstRequestId || !slots_[index].busy || slots_[index].request_id != response.request_id) {
      continue;  // late answer to a request already counted as lost
    }
    complete(index, response.outcome, now, tally);
  }
}

void UdpGetTransport::complete(std::size_t index, Outcome outcome, Clock::time_point now, LoadTally& tally) {
  Slot& slot = slots_[index];
  tally.record(outcome, now - slot.sent);
  slot.busy = false;
  slot.done = now;
  --in_flight_;
}

void UdpGetTransport::expire_overdue(Clock::time_point now, LoadTally& tally) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].busy && now - slots_[i].sent >= bounds_->timeout) complete(i, Outcome::lost, now, tally);
  }
}

void UdpGetTransport::top_up(Clock::time_point now) {
  if (now >= bounds_->send_until) return;
  for (std::size_t i = 0; i < slots_.size() && sent_ < bounds_->requests; ++i) {
    if (slots_[i].busy) continue;
    pause_after_answer(slots_[i]);
    if (!send_on(i)) return;
  }
}

// Sleeps as a manager does between its polls; the first request of a run
// goes out at once.
void UdpGetTransport::pause_after_answer(const Slot& slot) const {
  if (pause_.count() > 0 && sent_ > 0) std::this_thread::sleep_until(slot.done + pause_);
}

int UdpGetTransport::wait_ms(Clock::time_point now) const {
  Clock::time_point wake = bounds_->give_up_at;
  for (const Slot& slot : slots_) {
    if (slot.busy) wake = std::min(wake, slot.sent + bounds_->timeout);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
  return static_cast<int>(std::max<long long>(ms, 0));
}

}  // namespace snmp_load
