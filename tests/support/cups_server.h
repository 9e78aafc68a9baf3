// A private CUPS server for tests: cupsd with a configuration, spool and
// socket of its own in a temporary directory, inside the private network
// of IppPrinter (EnterPrivateNetwork), and a view of /dev without the
// default printer devices. Stopped by its id when the object goes.
#ifndef TEV_TESTS_SUPPORT_CUPS_SERVER_H_
#define TEV_TESTS_SUPPORT_CUPS_SERVER_H_

#include <sys/types.h>

#include <string>

#include "tests/support/run_process.h"

namespace tev::testing {

// Gives this process (and what it starts later) a /dev in which /dev/lp0
// and /dev/usb/lp0 do not exist, every other entry standing for the
// machine's own. Needs the private mount namespace of EnterPrivateNetwork;
// `usb_printer`, when not empty, is bound at /dev/usb/lp0 instead.
void HideDefaultPrinterDevices(const std::string& usb_printer = {});

class CupsServer {
 public:
  // Enters the private network and starts cupsd; throws when it does not
  // come up.
  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // The server's socket, for CUPS_SERVER.
  const std::string& socket() const { return socket_; }
  // Adds an enabled raw queue `name` whose device is `device_uri`.
  void AddQueue(const std::string& name, const std::string& device_uri);
  // What cupsd logged, for a failing test's message.
  std::string Log() const;

 private:
  void Stop();

  TempDir dir_;
  std::string socket_;
  pid_t cupsd_ = -1;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_CUPS_SERVER_H_
