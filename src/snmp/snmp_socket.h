// Start and end of the process's socket layer. Sockets need no set-up on
// POSIX; the calls keep a use count so that an unmatched cleanup is harmless.
#pragma once

namespace Snmp_pp {

class Snmp {
 public:
  static void socket_startup();
  // Also safe without a socket_startup before it; the count never drops below 0.
  static void socket_cleanup();
  static int socket_users();
};

}  // namespace Snmp_pp
