// The test agent as a program of its own, so that Net-SNMP's tools can query
// a build of it for another platform: SNMPv1/v2c and SNMPv3 on the UDP port
// given as the only argument, until SIGINT or SIGTERM.
//   test_agent <port>
// Prints "listening on <port>" once it serves; exits with 2 when the port
// cannot be bound and with 1 on a bad command line.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "test_agent.h"

namespace {

std::atomic<bool> g_bStop{false};

void stop(int) { g_bStop = true; }

}  // namespace

int main(int argc, char** argv) {
  const long port = argc == 2 ? std::strtol(argv[1], nullptr, 10) : -1;
  if (port <= 0 || port > 65535) {
    std::printf("Usage: test_agent <port>\n");
    return 1;
  }
  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);
  hp_test::TestAgent agent(3, static_cast<u_short>(port), true);
  if (agent.bind_status() != 0) {
    std::printf("port %ld: bind failed (%d)\n", port, agent.bind_status());
    std::fflush(stdout);
    return 2;
  }
  std::printf("listening on %d\n", agent.port());
  std::fflush(stdout);
  while (!g_bStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("stopped\n");
  return 0;
}
