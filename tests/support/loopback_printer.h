// A network printer of the test's own on loopback: it listens, accepts one
// connection and reads it in a chosen way, bounded in time.
#ifndef TEV_TESTS_SUPPORT_LOOPBACK_PRINTER_H_
#define TEV_TESTS_SUPPORT_LOOPBACK_PRINTER_H_

#include <atomic>
#include <string>
#include <thread>

namespace tev::testing {

class LoopbackPrinter {
 public:
  enum class Behaviour {
    kReadAll,      // reads to the end, then closes
    kSlow,         // waits, then reads in small pieces with pauses
    kReset,        // accepts and resets the connection at once
    kKeepOpen,     // reads to the end but never closes its side
    kNeverAccept,  // a full backlog: connections get no answer
    // Closes the connection as soon as it has taken it, reading nothing:
    // its packets never wait on a SlowLine.
    kCloseAtOnce,
  };

  // Listens on 127.0.0.1, or on ::1 when `ipv6`, at `port` (0 for a free
  // one).
  explicit LoopbackPrinter(Behaviour behaviour, bool ipv6 = false,
                           int port = 0);
  ~LoopbackPrinter();
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  int port() const { return port_; }
  // socket://127.0.0.1:PORT or socket://[::1]:PORT.
  std::string Location() const;
  // Waits for the connection to end (at most ten seconds; kKeepOpen closes
  // its side now) and gives what arrived.
  std::string Bytes();

  // A loopback port with nothing listening on it.
  static int ClosedPort();

 private:
  void Serve();

  Behaviour behaviour_;
  bool ipv6_;
  int listener_ = -1;
  int filler_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> release_{false};  // lets kKeepOpen close at last
  std::thread thread_;
  std::string bytes_;
};

// A bare listening socket on 127.0.0.1 at a free port, closed with the
// object. Nothing accepts its connections unless the test does: the kernel
// completes them into the backlog, and nobody reads or answers.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  // Ends an accept that a thread of the test is blocked in.
  void Shutdown();

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_LOOPBACK_PRINTER_H_
