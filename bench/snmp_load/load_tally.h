// What one generator process counts during a run: outcomes, and the latency
// of every answered request in a buffer it does not own (shared memory when
// several processes run).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace snmp_load {

using Clock = std::chrono::steady_clock;

enum class Outcome {
  answered,  // a response without error and with a value for each variable
  refused,   // a response with an error status or an exception value
  lost,      // no response within the timeout
};

class LoadTally {
 public:
  // latencies: room for capacity nanosecond values; null counts without storing.
  LoadTally(std::uint32_t* latencies, std::size_t capacity) : latencies_(latencies), capacity_(capacity) {}

  void record(Outcome outcome, Clock::duration latency);

  long answered() const { return answered_; }
  long refused() const { return refused_; }
  long lost() const { return lost_; }
  std::size_t stored() const { return stored_; }

 private:
  std::uint32_t* latencies_;
  std::size_t capacity_;
  std::size_t stored_ = 0;
  long answered_ = 0;
  long refused_ = 0;
  long lost_ = 0;
};

// Bounds of one run: at most `requests` sent, none sent after send_until, and
// nothing waited for after give_up_at.
struct RunBounds {
  long requests;
  int outstanding;
  Clock::time_point send_until;
  Clock::time_point give_up_at;
  Clock::duration timeout;
};

// One way of sending requests and matching their responses.
class GetTransport {
 public:
  virtual ~GetTransport() = default;
  // Keeps bounds.outstanding requests in flight until the bounds end it, and
  // records how each one ended.
  virtual void run(const RunBounds& bounds, LoadTally& tally) = 0;
};

}  // namespace snmp_load
