// A second process that holds a port while a test runs: it has the file or
// device open and holds its lock, or keeps a terminal in exclusive mode,
// as another run, a spooler's backend or a terminal program would.
#ifndef TEV_TESTS_SUPPORT_PORT_HOLDING_PROCESS_H_
#define TEV_TESTS_SUPPORT_PORT_HOLDING_PROCESS_H_

#include <sys/types.h>

#include <string>

#include "tests/support/run_process.h"

namespace tev::testing {

class PortHoldingProcess {
 public:
  enum class Hold {
    kLock,       // an exclusive flock on the open file
    kExclusive,  // a terminal in exclusive mode (TIOCEXCL)
  };
  struct Options {
    Hold hold = Hold::kLock;
    // The holder's program name, as /proc shows it (at most 15 bytes).
    std::string name = "holder";
    // Its parent's name ("cupsd" for a CUPS backend); empty for the
    // test's own child.
    std::string parent_name;
    // PRINTER in its environment, as cupsd hands a backend its queue.
    std::string printer;
    // Both run as user nobody when the tests run as root.
    bool as_nobody = false;
  };

  // Returns once the holder holds `path`; throws when it cannot.
  PortHoldingProcess(const std::string& path, const Options& options);
  ~PortHoldingProcess();
  PortHoldingProcess(const PortHoldingProcess&) = delete;
  PortHoldingProcess& operator=(const PortHoldingProcess&) = delete;

  pid_t pid() const { return holder_; }
  // Ends the holder (and its parent) by their ids: the port is free.
  void Release();

 private:
  TempDir dir_;
  pid_t parent_ = -1;
  pid_t holder_ = -1;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PORT_HOLDING_PROCESS_H_
