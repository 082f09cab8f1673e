#include "snmp/snmp_socket.h"

#include <mutex>

#include "snmp/socket_backend.h"

namespace Snmp_pp {

namespace {

std::mutex& users_mutex() {
  static std::mutex mutex;
  return mutex;
}

int& users() {
  static int count = 0;
  return count;
}

}  // namespace

void Snmp::socket_startup() {
  std::lock_guard<std::mutex> guard(users_mutex());
  if (users() == 0) socket_backend::startup();
  ++users();
}

void Snmp::socket_cleanup() {
  std::lock_guard<std::mutex> guard(users_mutex());
  if (users() == 0) return;
  if (--users() == 0) socket_backend::cleanup();
}

int Snmp::socket_users() {
  std::lock_guard<std::mutex> guard(users_mutex());
  return users();
}

}  // namespace Snmp_pp
