// Real line printer daemons for tests, each in the test's own network and
// mount namespaces (EnterPrivateNetwork): BSD lpd (Debian's lpr) with its
// fixed paths overlaid, and CUPS's cups-lpd behind socat in front of a
// private cupsd whose raw queue prints to a listener of the test. Every
// process they start is stopped by its id when the object goes.
#ifndef TEV_TESTS_SUPPORT_LPD_SERVERS_H_
#define TEV_TESTS_SUPPORT_LPD_SERVERS_H_

#include <memory>
#include <string>

#include "tests/support/daemon_process.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/run_process.h"

namespace tev::testing {

// BSD lpd with one queue, q, that prints to a file. /etc is overlaid so
// that its printcap and hosts.lpd are the test's; /var/spool/lpd is a
// folder of the test's own.
class BsdLpd {
 public:
  // `allowed_host`: the one line of hosts.lpd, the hosts that may print.
  explicit BsdLpd(const std::string& allowed_host = "127.0.0.1");
  ~BsdLpd();
  BsdLpd(const BsdLpd&) = delete;
  BsdLpd& operator=(const BsdLpd&) = delete;

  int port() const { return port_; }
  // lpd://127.0.0.1:PORT/QUEUE?snmp=off: no agent answers for a daemon.
  std::string Uri(const std::string& queue = "q") const;
  // What the queue printed once its spool folder holds no job, waiting at
  // most ten seconds.
  std::string Printed() const;
  // Empties the output file: lpd writes each job from its start.
  void Clear() const;
  // Whether the spool folder still holds a control file.
  bool Spooling() const;
  std::string Logs() const;

 private:
  TempDir dir_;
  int port_ = 0;
  pid_t daemon_ = -1;
};

// cups-lpd in front of a private cupsd with one raw queue, q, whose
// device is a listener of the test.
class CupsLpd {
 public:
  CupsLpd();
  ~CupsLpd();
  CupsLpd(const CupsLpd&) = delete;
  CupsLpd& operator=(const CupsLpd&) = delete;

  int port() const { return port_; }
  std::string Uri(const std::string& queue = "q") const;
  // What reached the queue's device (LoopbackPrinter::Bytes).
  std::string Printed() { return printer_->Bytes(); }
  // Stops the queue (cupsdisable): jobs stay queued.
  void Pause();
  std::string Logs() const;

 private:
  // Runs one of CUPS's commands against the private cupsd.
  ProcessResult Cups(const std::string& program,
                     const std::vector<std::string>& args) const;

  TempDir dir_;
  std::string socket_;
  std::unique_ptr<LoopbackPrinter> printer_;
  DaemonProcess cupsd_;
  DaemonProcess socat_;
  int port_ = 0;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_LPD_SERVERS_H_
