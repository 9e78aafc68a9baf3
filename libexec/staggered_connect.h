// Resolving a printer's name through the system's own resolver and
// connecting to the first of its addresses that answers, the attempts
// staggered so that a silent address does not hold up the next one.
#ifndef TEV_LIBEXEC_STAGGERED_CONNECT_H_
#define TEV_LIBEXEC_STAGGERED_CONNECT_H_

#include <sys/socket.h>

#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace tev {

struct NetAddress {
  sockaddr_storage storage{};
  socklen_t size = 0;
};

struct Resolved {
  std::vector<NetAddress> addresses;
  std::string failure;  // why there are none
};

// The addresses of `host` (a name or a numeric address) at TCP `port`.
Resolved ResolvePrinter(const std::string& host, const std::string& port);

struct Connected {
  UniqueFd fd;             // the connection, when one was made
  bool timed_out = false;  // no attempt failed outright: no answer at all
  int err = 0;             // otherwise the last attempt's errno
  std::size_t index = 0;   // the address that answered, in the list given
};

// How long an attempt runs alone before the next address is tried too.
inline constexpr int kConnectStaggerMs = 250;

// The source ports that a line printer daemon may demand (RFC 1179).
inline constexpr int kFirstReservedPort = 721;
inline constexpr int kLastReservedPort = 731;

// Connects to `addresses`, the families taken in turn, starting the next
// attempt when one fails or after kConnectStaggerMs, and keeping every
// attempt open until one succeeds or `timeout_ms` have passed since the
// start. With `reserved_source`, each attempt comes from a free port of
// 721 to 731; `err` is EACCES when the program may not take one, and
// EADDRINUSE when every one is taken.
Connected ConnectStaggered(const std::vector<NetAddress>& addresses,
                           int timeout_ms, bool reserved_source = false);

// The address as text, IPv6 in brackets: "127.0.0.1", "[::1]".
std::string AddressText(const NetAddress& address);

}  // namespace tev

#endif  // TEV_LIBEXEC_STAGGERED_CONNECT_H_
