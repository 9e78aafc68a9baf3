// A loopback network printer for tests.
#include "tests/support/loopback_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/clock.h"
#include "tests/support/slow_line.h"

namespace tev::testing {
namespace {

// Plays a network printer on a loopback TCP socket for one connection. The constructor binds and
// listens, then starts a thread in Serve, which takes the connection, treats it as the chosen
// behaviour says and gathers what it reads in bytes_. The test and the thread share only the
// atomics stop_ and release_ while Serve runs; bytes_ has no lock, so Bytes joins the thread
// before reading it.
constexpr int kServeLimitMs = 10000;

// Returns the size of the family's own structure, which bind and connect take as the address
// length. Port 0 leaves the choice of a free port to the kernel.
socklen_t LoopbackAddress(bool ipv6, int port, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  if (ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    return sizeof *v6;
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  v4->sin_family = AF_INET;
  v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4->sin_port = htons(static_cast<uint16_t>(port));
  return sizeof *v4;
}

// Asks the kernel, since the port requested may have been 0. Meaningful only after bind.
int BoundPort(int fd) {
  sockaddr_storage bound;
  socklen_t size = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  return bound.ss_family == AF_INET6
             ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
             : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

}  // namespace

LoopbackPrinter::LoopbackPrinter(Behaviour behaviour, bool ipv6, int port)
    : behaviour_(behaviour), ipv6_(ipv6) {
  listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage address;
  socklen_t size = LoopbackAddress(ipv6, port, address);
  const bool never_accept = behaviour == Behaviour::kNeverAccept;
  if (behaviour == Behaviour::kCloseAtOnce) SlowLine::MarkAsPrinters(listener_);
  if (behaviour == Behaviour::kSlow && listener_ >= 0) {
    // A small window, so the sender runs into a full connection.
    int small = 16384;
    // Set before listen: accepted sockets inherit the buffer size, and the window scale is settled
    // during the handshake.
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, never_accept ? 0 : 4) != 0) {
    throw std::runtime_error("listen");
  }
  port_ = BoundPort(listener_);
  if (never_accept) {
    // One connection fills a backlog of none; the ones after it get no
    // answer to their SYN while nobody accepts.
    filler_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Written again because the first address may hold port 0; the family is the same, so size
    // still fits.
    LoopbackAddress(ipv6, port_, address);
    if (connect(filler_, reinterpret_cast<sockaddr*>(&address), size) != 0) {
      throw std::runtime_error("connect");
    }
    // With no thread, Bytes returns an empty string at once.
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

// The join comes before the closes, so Serve never polls a descriptor that is already closed.
// stop_ ends the wait for a connection within about 20 ms, but a read under way goes on until the
// sender ends or the time is up.
LoopbackPrinter::~LoopbackPrinter() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (filler_ >= 0) close(filler_);
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackPrinter::Location() const {
  return std::string("socket://") + (ipv6_ ? "[::1]" : "127.0.0.1") + ":" +
         std::to_string(port_);
}

// A second call finds no thread to join and gives the same bytes. If nobody connects, it waits out
// Serve's limit and returns an empty string.
std::string LoopbackPrinter::Bytes() {
  release_ = true;
  if (thread_.joinable()) thread_.join();
  return bytes_;
}

// Binds without listening, so a connection to the port is refused. The number is not reserved once
// the socket is closed.
int LoopbackPrinter::ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage address;
  socklen_t size = LoopbackAddress(false, 0, address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  int port = BoundPort(fd);
  close(fd);
  return port;
}

LoopbackListener::LoopbackListener(int backlog) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage address;
  socklen_t size = LoopbackAddress(false, 0, address);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(fd_, backlog) != 0) {
    // The destructor does not run when a constructor throws, so the socket is closed here.
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("listen");
  }
  port_ = BoundPort(fd_);
}

LoopbackListener::~LoopbackListener() { close(fd_); }

void LoopbackListener::Shutdown() { shutdown(fd_, SHUT_RDWR); }

void LoopbackPrinter::Serve() {
  // One deadline covers both the wait for a connection and the reading, counted from the thread's
  // start.
  const long long deadline = MonotonicMs() + kServeLimitMs;
  auto left_ms = [&] {
    return static_cast<int>(std::max<long long>(0, deadline - MonotonicMs()));
  };
  pollfd wait = {listener_, POLLIN, 0};
  while (!stop_ && left_ms() > 0 && poll(&wait, 1, 20) == 0) {
  }
  if (stop_ || left_ms() == 0) return;
  int connection = accept(listener_, nullptr, nullptr);
  if (connection < 0) return;
  if (behaviour_ == Behaviour::kReset) {
    // After the first bytes, so the sender has seen its connection made.
    pollfd first = {connection, POLLIN, 0};
    poll(&first, 1, left_ms());
    // Lingering for zero seconds makes close send a reset instead of an orderly end.
    linger now = {1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(connection);
    return;
  }
  if (behaviour_ == Behaviour::kCloseAtOnce) {
    // Not every kernel hands the listener's mark on to the connections
    // it accepts.
    SlowLine::MarkAsPrinters(connection);
    close(connection);
    return;
  }
  if (behaviour_ == Behaviour::kSlow) {
    SleepMs(300);
  }
  bool ended = false;
  while (left_ms() > 0 && !(stop_ && ended)) {
    pollfd ready = {connection, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    char buffer[65536];
    // A slow reader takes 4096 bytes and then pauses 1 ms, so 65536 bytes need at least 16 reads
    // and 16 ms of pauses.
    std::size_t piece = behaviour_ == Behaviour::kSlow ? 4096 : sizeof buffer;
    ssize_t got = recv(connection, buffer, piece, 0);
    if (got > 0) {
      bytes_.append(buffer, static_cast<std::size_t>(got));
      if (behaviour_ == Behaviour::kSlow) {
        SleepMs(1);
      }
      continue;
    }
    // Both an orderly end (0) and a receive error (-1) finish the reading; what came before stays
    // in bytes_.
    ended = true;
    if (behaviour_ != Behaviour::kKeepOpen) break;
    // Holds the connection until the test is done with it.
    while (!stop_ && !release_ && left_ms() > 0) {
      SleepMs(10);
    }
    break;
  }
  close(connection);
}

}  // namespace tev::testing
