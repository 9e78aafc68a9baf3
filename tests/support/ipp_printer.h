// A real IPP printer for tests: ippeveprinter on loopback, inside a network
// namespace of the test's own, with the private D-Bus system bus and
// avahi-daemon that its DNS-SD needs. Every process it starts is stopped by
// its id when the object goes, also when the test fails.
#ifndef TEV_TESTS_SUPPORT_IPP_PRINTER_H_
#define TEV_TESTS_SUPPORT_IPP_PRINTER_H_

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_process.h"

namespace tev::testing {

// Moves the calling process into a new network namespace with only its
// loopback interface up, and a mount namespace with a /run of its own
// (avahi-daemon keeps its pid file there). Every later child inherits
// both, and nothing reaches the machine's own interfaces.
void EnterPrivateNetwork();

class IppPrinter {
 public:
  struct Options {
    // -f: the document formats the printer lists.
    std::string formats = "application/vnd.hp-PCL,application/octet-stream";
    // -c: a program run for each job (its standard error may set the
    // printer's state reasons); empty for none.
    std::string command;
    // -A: every request must carry a user name and password.
    bool authenticate = false;
    // -K: the directory that holds the printer's TLS key and certificate,
    // made there on its first start; empty for one of its own, so that
    // every printer has a certificate of its own.
    std::string keychain;
    // The port to listen on (a printer of earlier in the test, stopped
    // by now); 0 for a port no printer of this process used.
    int port = 0;
  };

  // Enters a private network (EnterPrivateNetwork) and starts the printer;
  // throws when it does not come up.
  explicit IppPrinter(const Options& options);
  ~IppPrinter();
  IppPrinter(const IppPrinter&) = delete;
  IppPrinter& operator=(const IppPrinter&) = delete;

  // ipp://127.0.0.1:PORT/ipp/print
  std::string Uri() const;
  // ipps://127.0.0.1:PORT/ipp/print: the same printer through TLS.
  std::string SecureUri() const;
  int port() const { return port_; }
  // The jobs' documents as ippeveprinter kept them, by file name.
  std::vector<std::pair<std::string, std::string>> SpooledJobs() const;
  // ipptool -tv on one of its test files against `uri`: the attributes it
  // shows.
  std::string IppTool(const std::string& uri,
                      const std::string& test_file) const;
  // What the daemons and the printer logged, for a failing test's message.
  std::string Logs() const;
  const TempDir& dir() const { return dir_; }

 private:
  pid_t Start(const std::vector<std::string>& args, const std::string& log);
  void Stop(pid_t& pid);

  TempDir dir_;
  std::string spool_;
  pid_t bus_ = -1;
  pid_t avahi_ = -1;
  pid_t printer_ = -1;
  int port_ = 0;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_IPP_PRINTER_H_
