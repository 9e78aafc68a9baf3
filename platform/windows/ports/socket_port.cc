// Network printers (socket://HOST[:PORT]) through Winsock: raw bytes over
// TCP, the address read by the shared location parser, the printer's
// addresses tried in turn with staggered connects, as the Linux host does.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/ports/port_location.h"
#include "platform/windows/ports/win_device.h"

namespace tev::win {
namespace {

// How long an attempt runs alone before the next address is tried too.
constexpr int kConnectStaggerMs = 250;

// The function-local static runs WSAStartup once per process, on the first call, and later calls
// only pass over it. It has to come before getaddrinfo and the socket calls, which Winsock refuses
// until it is started.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

// Sole owner of one SOCKET, with INVALID_SOCKET as the empty state. Moving empties the source, so
// a socket passed from the attempt list into a SocketPrinter is closed exactly once.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SOCKET s) : socket_(s) {}
  UniqueSocket(UniqueSocket&& other) noexcept
      : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
  // The socket already held is closed before the new one is taken over. ConnectStaggered relies on
  // this when it erases from the middle of its vector, where later elements are move-assigned over
  // the erased one.
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    if (this != &other) {
      Reset();
      socket_ = std::exchange(other.socket_, INVALID_SOCKET);
    }
    return *this;
  }
  ~UniqueSocket() { Reset(); }
  SOCKET get() const { return socket_; }
  explicit operator bool() const { return socket_ != INVALID_SOCKET; }
  // Returns 0 or the Winsock error of the close. The member is emptied before closesocket runs, so
  // a second call, or the destructor after it, finds nothing to close and returns 0.
  int Reset() {
    if (socket_ == INVALID_SOCKET) return 0;
    return closesocket(std::exchange(socket_, INVALID_SOCKET)) == 0
               ? 0
               : WSAGetLastError();
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// The resolver's order with the families alternating from the first
// one's on, so that a second family is tried early.
std::vector<const addrinfo*> Interleave(const addrinfo* list) {
  std::deque<const addrinfo*> first, other;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    (a->ai_family == list->ai_family ? first : other).push_back(a);
  }
  std::vector<const addrinfo*> ordered;
  while (!first.empty() || !other.empty()) {
    // One address is taken from each non-empty queue per round. With A1 A2 B1 B2 B3 from the
    // resolver, where A is the first family, the result is A1 B1 A2 B2 B3. The pointers still
    // refer to the resolver's list, which must outlive them.
    for (auto* queue : {&first, &other}) {
      if (queue->empty()) continue;
      ordered.push_back(queue->front());
      queue->pop_front();
    }
  }
  return ordered;
}

// Outcome of the connect race. A valid `socket` means success; otherwise `timed_out` tells silence
// from refusal, and `error` holds the last failure recorded.
struct Connected {
  UniqueSocket socket;
  bool timed_out = false;
  int error = 0;
};

// Returns a socket whose connect is under way or done, or an empty one with `error` set. On
// success `error` is left alone, so an earlier address's failure stays recorded.
UniqueSocket StartAttempt(const addrinfo& address, int& error) {
  UniqueSocket s(socket(address.ai_family, SOCK_STREAM, IPPROTO_TCP));
  if (!s) {
    error = WSAGetLastError();
    return s;
  }
  // Set before connect so that the call returns at once with WSAEWOULDBLOCK and several attempts
  // can run side by side. The socket stays non-blocking afterwards, and SocketPrinter::Write
  // depends on that for its stall timeout.
  u_long non_blocking = 1;
  ioctlsocket(s.get(), FIONBIO, &non_blocking);
  if (connect(s.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) ==
          0 ||
      WSAGetLastError() == WSAEWOULDBLOCK) {
    return s;
  }
  // Read before `s` is destroyed on return, since closing the socket may replace the thread's last
  // error.
  error = WSAGetLastError();
  return UniqueSocket();
}

// Starts the next attempt when one fails or after kConnectStaggerMs, and
// keeps every attempt open until one succeeds or `timeout_ms` have passed.
Connected ConnectStaggered(const std::vector<const addrinfo*>& addresses,
                           int timeout_ms) {
  Connected result;
  const ULONGLONG start = GetTickCount64();
  std::vector<UniqueSocket> attempts;
  std::size_t next = 0;
  ULONGLONG next_start = start;
  bool any_failed = false;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    // With no attempt alive there is nothing to wait for, so the next address starts without
    // sitting out the stagger. If three addresses stay silent, they start at about 0, 250 and 500
    // ms and then all wait together.
    if (next < addresses.size() && (now >= next_start || attempts.empty())) {
      UniqueSocket s = StartAttempt(*addresses[next++], result.error);
      if (s) {
        attempts.push_back(std::move(s));
      } else {
        any_failed = true;
      }
      next_start = GetTickCount64() + kConnectStaggerMs;
      continue;
    }
    // Reached with no attempts only when the addresses are used up too, so all of them failed and
    // `error` holds the last reason.
    if (attempts.empty()) return result;
    if (now - start >= static_cast<ULONGLONG>(timeout_ms)) {
      // A recorded failure says more than silence, so the timeout is reported only when no address
      // failed outright; otherwise the caller raises `error`.
      result.timed_out = !any_failed;
      return result;
    }
    // select overwrites the sets with its results, so they are rebuilt on each pass. Winsock
    // reports a finished connect as writable and a failed one in the exception set, which is why
    // each socket goes into both.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const UniqueSocket& s : attempts) {
      FD_SET(s.get(), &writable);
      FD_SET(s.get(), &failed);
    }
    // Sleeps until the overall deadline or the next start, whichever is sooner. At 100 ms with the
    // next start due at 250 ms, the wait is 150 ms, or 0 s and 150000 µs in the timeval.
    ULONGLONG until = start + static_cast<ULONGLONG>(timeout_ms);
    if (next < addresses.size()) until = std::min(until, next_start);
    const long wait_ms = static_cast<long>(until > now ? until - now : 0);
    timeval wait{wait_ms / 1000, (wait_ms % 1000) * 1000};
    if (select(0, nullptr, &writable, &failed, &wait) <= 0) continue;
    for (auto it = attempts.begin(); it != attempts.end();) {
      if (FD_ISSET(it->get(), &writable)) {
        // The first socket to connect wins; the others are closed when `attempts` goes out of
        // scope.
        result.socket = std::move(*it);
        return result;
      }
      if (FD_ISSET(it->get(), &failed)) {
        int error = 0;
        int size = sizeof error;
        // The failure of a non-blocking connect is kept on the socket and not in WSAGetLastError,
        // so it is fetched here before the erase closes the socket.
        getsockopt(it->get(), SOL_SOCKET, SO_ERROR,
                   reinterpret_cast<char*>(&error), &size);
        result.error = error;
        any_failed = true;
        it = attempts.erase(it);
        // A failure starts the next address at once.
        next_start = GetTickCount64();
        continue;
      }
      ++it;
    }
  }
}

class SocketPrinter : public PortDevice {
 public:
  SocketPrinter(UniqueSocket s, PortId port, std::string where)
      : socket_(std::move(s)), port_(port), where_(std::move(where)) {}

  // Returns once Winsock has taken all the bytes, which is not yet proof that the printer has
  // them; Close waits for that. The stall time is counted anew for each wait, so a slow printer
  // that keeps taking data does not time out.
  void Write(std::string_view bytes) override {
    const int stall_ms = Timeouts().stall_ms;
    while (!bytes.empty()) {
      // A single send is held to 1 MiB, so the length fits the int that send takes.
      const int sent = send(
          socket_.get(), bytes.data(),
          static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) {
        RaiseWin32(WriteFailureCode(port_, static_cast<DWORD>(error)), where_,
                   static_cast<DWORD>(error));
      }
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(socket_.get(), &writable);
      timeval wait{stall_ms / 1000, (stall_ms % 1000) * 1000};
      // Only a timeout, result 0, raises here. Any other result goes back to send, which either
      // makes progress or reports the real error.
      if (select(0, nullptr, &writable, nullptr, &wait) == 0) {
        RaiseHostFailure(
            kErrorDeviceTimeout,
            HostFailureNote(
                where_,
                "no byte taken for " + std::to_string(stall_ms / 1000) + " s"));
      }
    }
  }

  // Our side is shut down, and the printer's close awaited, so the run
  // ends once the printer has the whole job.
  void Close() override {
    shutdown(socket_.get(), SD_SEND);
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(Timeouts().close_wait_ms);
    // What the printer sends back is read and dropped, so that its close can be seen behind it.
    char discard[512];
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      // The deadline covers the whole wait, so a printer that keeps talking cannot extend it.
      if (now >= deadline) break;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_.get(), &readable);
      const long left = static_cast<long>(deadline - now);
      timeval wait{left / 1000, (left % 1000) * 1000};
      // A timeout or an error ends the wait quietly, as does the printer's close at the recv
      // below. A printer that never closes its side therefore costs close_wait_ms but does not
      // fail the run.
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) break;
      if (recv(socket_.get(), discard, sizeof discard, 0) <= 0) break;
    }
    socket_.Reset();
  }

 private:
  UniqueSocket socket_;
  PortId port_;
  std::string where_;
};

}  // namespace

std::unique_ptr<PortDevice> OpenSocketPrinter(PortId port,
                                              std::string_view text) {
  const std::string where(text);
  const std::optional<SocketLocation> location = ParseSocketLocation(text);
  if (!location) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(where, "not a network printer address",
                        "write it as socket://HOST or socket://HOST:PORT"));
  }
  // The printer's state is not read here (no SNMP on Windows), which
  // snmp=off asks for anyway; a community asks for SNMP.
  if (location->snmp && location->community != kDefaultCommunity) {
    RaiseHostFailure(kErrorDeviceUnavailable,
                     HostFailureNote(where, "SNMP is not available on Windows",
                                     "leave the community out"));
  }
  StartWinsock();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(location->host.c_str(), location->port.c_str(),
                                 &hints, &found);
  if (status != 0) {
    RaiseWin32(kErrorDeviceUnavailable, where, static_cast<DWORD>(status));
  }
  // The interleaved list points into `found`, so the addresses may be freed only after the connect
  // race has returned. The result carries a socket and no address.
  Connected connected =
      ConnectStaggered(Interleave(found), Timeouts().connect_ms);
  freeaddrinfo(found);
  if (!connected.socket) {
    if (connected.timed_out) {
      RaiseHostFailure(
          kErrorDeviceTimeout,
          HostFailureNote(
              where, "no answer within " +
                         std::to_string(Timeouts().connect_ms / 1000) + " s"));
    }
    RaiseWin32(kErrorDeviceUnavailable, where,
               static_cast<DWORD>(connected.error));
  }
  return std::make_unique<SocketPrinter>(std::move(connected.socket), port,
                                         where);
}

}  // namespace tev::win
