// SNMPv2c requests over a UDP socket connected to the agent: one pre-encoded
// request with the request-id patched in, responses matched by request-id.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "load_tally.h"
#include "v2c_request.h"

namespace snmp_load {

class UdpGetTransport : public GetTransport {
 public:
  // spin: wait for responses by polling without sleeping; pause: sleep after
  // each answer before that slot sends again.
  UdpGetTransport(const V2cRequest& request, bool spin, std::chrono::microseconds pause)
      : request_(request), spin_(spin), pause_(pause), buffer_(65535) {}
  ~UdpGetTransport() override;
  UdpGetTransport(const UdpGetTransport&) = delete;
  UdpGetTransport& operator=(const UdpGetTransport&) = delete;

  // Connects to 127.0.0.1:port; false with a message when that fails.
  bool open(std::uint16_t port, std::string& error);
  void run(const RunBounds& bounds, LoadTally& tally) override;

 private:
  struct Slot {
    bool busy = false;
    std::uint32_t request_id = 0;
    std::uint32_t sequence = 0;  // how often this slot has sent, across runs
    Clock::time_point sent;
    Clock::time_point done;  // when its last request was answered or lost
  };

  bool send_on(std::size_t slot);
  void receive_ready(LoadTally& tally);
  void complete(std::size_t slot, Outcome outcome, Clock::time_point now, LoadTally& tally);
  void expire_overdue(Clock::time_point now, LoadTally& tally);
  void top_up(Clock::time_point now);
  void pause_after_answer(const Slot& slot) const;
  int wait_ms(Clock::time_point now) const;

  int fd_ = -1;
  V2cRequest request_;
  bool spin_;
  std::chrono::microseconds pause_;
  std::vector<unsigned char> buffer_;  // one datagram of any size
  std::vector<Slot> slots_;
  const RunBounds* bounds_ = nullptr;
  long sent_ = 0;
  int in_flight_ = 0;
};

}  // namespace snmp_load
