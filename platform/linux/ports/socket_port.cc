// Network printers over TCP.
#include "platform/linux/ports/socket_port.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"

namespace tev {
namespace {

struct Address {
  sockaddr_storage storage{};
  socklen_t size = 0;
};

// Numeric addresses are taken as they are; only names go to the resolver.
std::vector<Address> Resolve(const SocketLocation& target,
                             const std::string& where) {
  Address address;
  const auto port = static_cast<uint16_t>(std::stoi(target.port));
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (inet_pton(AF_INET, target.host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    address.size = sizeof *v4;
    return {address};
  }
  if (inet_pton(AF_INET6, target.host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address.size = sizeof *v6;
    return {address};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int result =
      getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found);
  if (result != 0) {
    std::string reason =
        result == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(result);
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(where, "cannot resolve the host: " + reason));
  }
  std::vector<Address> addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof address.storage) continue;
    Address one;
    std::memcpy(&one.storage, entry->ai_addr, entry->ai_addrlen);
    one.size = entry->ai_addrlen;
    addresses.push_back(one);
  }
  freeaddrinfo(found);
  return addresses;
}

class SocketDevice : public FdPortDevice {
 public:
  using FdPortDevice::FdPortDevice;

  // Shuts our side down and waits for the printer to close its own: only
  // then has it taken the whole job, so a run that ends well has delivered
  // every byte. A listener that takes the connection but never reads or
  // closes (a silent printer) ends in a time-out instead of success.
  void Close() override {
    if (failed()) {
      descriptor().Reset();
      return;
    }
    if (shutdown(fd(), SHUT_WR) != 0) {
      int err = errno;
      descriptor().Reset();
      FailWrite(err);
    }
    const int wait_ms = PortTimeouts().close_wait_ms;
    const long long deadline = MonotonicMs() + wait_ms;
    for (;;) {
      long long left = deadline - MonotonicMs();
      if (left <= 0) break;
      pollfd wait = {fd(), POLLIN, 0};
      int ready = poll(&wait, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char answer[512];
      ssize_t got = recv(fd(), answer, sizeof answer, MSG_DONTWAIT);
      if (got == 0) {
        descriptor().Reset();
        return;
      }
      if (got < 0 && errno != EINTR && errno != EAGAIN) {
        int err = errno;
        descriptor().Reset();
        FailWrite(err);
      }
    }
    descriptor().Reset();
    FailTimeout("the printer did not close the connection within " +
                DurationText(wait_ms));
  }

 protected:
  ssize_t Put(const char* data, std::size_t size) override {
    return send(fd(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
};

}  // namespace

std::optional<SocketLocation> ParseHostAndPort(std::string_view rest,
                                               std::string_view default_port) {
  SocketLocation result;
  std::string_view port;
  if (rest.starts_with('[')) {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    result.host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    std::size_t colon = rest.find(':');
    result.host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
  }
  if (result.host.empty()) return std::nullopt;
  if (result.host.find_first_of("/?#@[] ") != std::string::npos) {
    return std::nullopt;
  }
  if (port.empty()) port = default_port;
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) return std::nullopt;
  result.port = std::to_string(number);
  return result;
}

std::optional<SocketLocation> ParseSocketLocation(std::string_view location) {
  constexpr std::string_view kScheme = "socket://";
  if (!location.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = location.substr(kScheme.size());
  if (rest.ends_with('/')) rest.remove_suffix(1);
  return ParseHostAndPort(rest, kDefaultPrinterPort);
}

std::unique_ptr<PortDevice> OpenSocketPort(PortId port,
                                           const std::string& location) {
  std::optional<SocketLocation> target = ParseSocketLocation(location);
  if (!target) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not a network printer address",
                        "write it as socket://HOST or socket://HOST:PORT"));
  }
  std::vector<Address> addresses = Resolve(*target, location);
  const int connect_ms = PortTimeouts().connect_ms;
  const long long deadline = MonotonicMs() + connect_ms;
  int last_error = EHOSTUNREACH;
  for (const Address& address : addresses) {
    UniqueFd fd(socket(address.storage.ss_family,
                       SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
      last_error = errno;
      continue;
    }
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                address.size) != 0) {
      if (errno != EINPROGRESS) {
        last_error = errno;
        continue;
      }
      int ready = 0;
      for (;;) {
        long long left = deadline - MonotonicMs();
        if (left <= 0) break;
        pollfd wait = {fd.get(), POLLOUT, 0};
        ready = poll(&wait, 1, static_cast<int>(left));
        if (ready >= 0 || errno != EINTR) break;
      }
      if (ready <= 0) {
        RaiseHostFailure(
            kErrorDeviceTimeout,
            HostFailureNote(location,
                            "no answer within " + DurationText(connect_ms)));
      }
      int err = 0;
      socklen_t size = sizeof err;
      getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &size);
      if (err != 0) {
        last_error = err;
        continue;
      }
    }
    // Each line leaves as it is written, not when a later one fills a
    // segment.
    int on = 1;
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::make_unique<SocketDevice>(std::move(fd), port, location);
  }
  RaiseHostErrno(kErrorDeviceUnavailable, location, last_error);
}

}  // namespace tev
