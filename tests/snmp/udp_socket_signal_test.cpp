// A wait that a POSIX signal breaks; Windows has no signal that interrupts a
// thread's wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

#include "udp_socket_fixture.h"

namespace Snmp_pp {
namespace {

void ignore_signal(int) {}

TEST_F(BoundSocket, WaitBrokenBySignalCountsAsNoDatagram) {
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  std::atomic<bool> done{false};
  int result = UDP_ERR_RECEIVE;
  std::thread waiter([&] {
    result = receiver_.receive(30, buffer_, sizeof buffer_, length_, from_);
    done = true;
  });
  const pthread_t handle = waiter.native_handle();
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done) ::pthread_kill(handle, SIGUSR1);
  }
  waiter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(result, UDP_NO_DATAGRAM);
}

}  // namespace
}  // namespace Snmp_pp
