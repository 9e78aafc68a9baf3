// Name resolution and staggered TCP connects for the network helper.
#include "libexec/staggered_connect.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/clock.h"

namespace tev {
namespace {

// The resolver's order, with the families alternating from the first
// one's on, so that a second family is tried early.
std::vector<NetAddress> Interleave(std::vector<NetAddress> addresses) {
  if (addresses.empty()) return addresses;
  const auto first_family = addresses.front().storage.ss_family;
  std::deque<NetAddress> first, other;
  for (NetAddress& address : addresses) {
    (address.storage.ss_family == first_family ? first : other)
        .push_back(address);
  }
  std::vector<NetAddress> ordered;
  while (!first.empty() || !other.empty()) {
    if (!first.empty()) {
      ordered.push_back(first.front());
      first.pop_front();
    }
    if (!other.empty()) {
      ordered.push_back(other.front());
      other.pop_front();
    }
  }
  return ordered;
}

struct Attempt {
  UniqueFd fd;
  std::size_t index;
};

void SetPort(sockaddr_storage& address, int port) {
  const auto network = htons(static_cast<uint16_t>(port));
  if (address.ss_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = network;
  } else {
    reinterpret_cast<sockaddr_in*>(&address)->sin_port = network;
  }
}

// Starts a connection to `address`: a connected socket, one in progress
// (EINPROGRESS in `err`), or none with the errno in `err`. A reserved
// source port is taken from the top of the range down, each tried until
// one binds and its connection to this address is not in use.
UniqueFd StartConnect(const NetAddress& address, bool reserved_source,
                      int& err) {
  const int first = reserved_source ? kLastReservedPort : 0;
  const int last = reserved_source ? kFirstReservedPort : 0;
  err = EADDRINUSE;
  for (int port = first; port >= last; --port) {
    UniqueFd fd(socket(address.storage.ss_family,
                       SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
      err = errno;
      return fd;
    }
    if (reserved_source) {
      // A port whose last connection still waits out its close may be
      // taken again, for another server.
      int on = 1;
      setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_storage source{};
      source.ss_family = address.storage.ss_family;
      SetPort(source, port);
      const socklen_t size = source.ss_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                          : sizeof(sockaddr_in);
      if (bind(fd.get(), reinterpret_cast<sockaddr*>(&source), size) != 0) {
        err = errno;
        if (err == EADDRINUSE) continue;
        return UniqueFd();
      }
    }
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                address.size) == 0) {
      err = 0;
      return fd;
    }
    err = errno;
    if (err == EINPROGRESS) return fd;
    if (reserved_source && (err == EADDRNOTAVAIL || err == EADDRINUSE)) {
      err = EADDRINUSE;
      continue;
    }
    return UniqueFd();
  }
  return UniqueFd();
}

// Waits up to `wait_ms` for the pending attempts. True when `result` is
// final: an attempt connected, or the wait itself failed. An attempt that
// failed leaves `pending`, its error in `result`.
bool AwaitAttempts(std::vector<Attempt>& pending, int wait_ms,
                   Connected& result) {
  std::vector<pollfd> waits;
  for (const Attempt& attempt : pending) {
    waits.push_back({attempt.fd.get(), POLLOUT, 0});
  }
  int ready = poll(waits.data(), waits.size(), wait_ms);
  if (ready < 0 && errno != EINTR) {
    result.err = errno;
    return true;
  }
  if (ready <= 0) return false;
  for (std::size_t i = waits.size(); i-- > 0;) {
    if (waits[i].revents == 0) continue;
    int err = 0;
    socklen_t size = sizeof err;
    getsockopt(pending[i].fd.get(), SOL_SOCKET, SO_ERROR, &err, &size);
    if (err == 0) {
      result.fd = std::move(pending[i].fd);
      result.index = pending[i].index;
      return true;
    }
    result.err = err;
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return false;
}

}  // namespace

Resolved ResolvePrinter(const std::string& host, const std::string& port) {
  Resolved result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Every family the name has: an address the machine cannot reach fails
  // at once and the next one is tried.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    result.failure = "cannot resolve the host: " +
                     std::string(status == EAI_SYSTEM ? std::strerror(errno)
                                                      : gai_strerror(status));
    return result;
  }
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    NetAddress one;
    std::memcpy(&one.storage, entry->ai_addr, entry->ai_addrlen);
    one.size = entry->ai_addrlen;
    result.addresses.push_back(one);
  }
  freeaddrinfo(found);
  result.addresses = Interleave(std::move(result.addresses));
  if (result.addresses.empty()) {
    result.failure = "cannot resolve the host: no address";
  }
  return result;
}

Connected ConnectStaggered(const std::vector<NetAddress>& addresses,
                           int timeout_ms, bool reserved_source) {
  Connected result;
  result.err = EHOSTUNREACH;
  const long long deadline = MonotonicMs() + timeout_ms;
  std::vector<Attempt> pending;
  std::size_t next = 0;
  long long next_start = MonotonicMs();
  for (;;) {
    const long long now = MonotonicMs();
    if (next < addresses.size() && (now >= next_start || pending.empty())) {
      const std::size_t index = next++;
      const NetAddress& address = addresses[index];
      next_start = now + kConnectStaggerMs;
      int err = 0;
      UniqueFd fd = StartConnect(address, reserved_source, err);
      if (fd && err == 0) {
        result.fd = std::move(fd);
        result.index = index;
        return result;
      }
      if (!fd) {
        result.err = err;
        continue;
      }
      pending.push_back({std::move(fd), index});
      continue;
    }
    if (pending.empty()) {
      // Every address failed outright.
      return result;
    }
    long long wake = deadline;
    if (next < addresses.size()) wake = std::min(wake, next_start);
    if (now >= deadline) {
      result.timed_out = true;
      return result;
    }
    if (AwaitAttempts(pending, static_cast<int>(std::max(0LL, wake - now)),
                      result)) {
      return result;
    }
  }
}

std::string AddressText(const NetAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.storage.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    std::string bracketed(1, '[');
    bracketed.append(text);
    // A link-local address means nothing without its interface.
    if (v6->sin6_scope_id != 0) {
      bracketed += '%';
      bracketed += std::to_string(v6->sin6_scope_id);
    }
    bracketed.push_back(']');
    return bracketed;
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
  inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return text;
}

}  // namespace tev
