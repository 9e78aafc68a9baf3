// The slow line: an HTB queue on loopback whose default class is slow.
#include "tests/support/slow_line.h"

#include <sys/socket.h>

#include <stdexcept>
#include <string>

#include "tests/support/ipp_printer.h"
#include "tests/support/run_process.h"

namespace tev::testing {
namespace {

constexpr const char* kTc = "/usr/sbin/tc";

void Tc(const std::vector<std::string>& args) {
  ProcessOptions options;
  options.null_input = true;
  options.timeout_ms = 5000;
  ProcessResult run = RunProcess(kTc, args, options);
  if (run.status != 0) {
    throw std::runtime_error("tc failed: " + run.out + run.err);
  }
}

}  // namespace

SlowLine::SlowLine(int burst_bytes, int bytes_per_second) {
  EnterPrivateNetwork();
  Tc({"qdisc", "add", "dev", "lo", "root", "handle", "1:", "htb", "default",
      "3"});
  const std::string burst = std::to_string(burst_bytes) + "b";
  try {
    Tc({"class", "add", "dev", "lo", "parent", "1:", "classid", "1:3", "htb",
        "rate", std::to_string(bytes_per_second * 8) + "bit", "burst", burst,
        "cburst", burst});
  } catch (...) {
    Tc({"qdisc", "del", "dev", "lo", "root"});
    throw;
  }
}

SlowLine::~SlowLine() {
  try {
    Tc({"qdisc", "del", "dev", "lo", "root"});
  } catch (...) {
  }
}

void SlowLine::MarkAsPrinters(int fd) {
  // The priority of the queue's own handle (1:0) sends a packet past its
  // classes. Only a process with CAP_NET_ADMIN may set it; elsewhere the
  // mark is not needed, as there is no slow line.
  int direct = 0x10000;
  setsockopt(fd, SOL_SOCKET, SO_PRIORITY, &direct, sizeof direct);
}

}  // namespace tev::testing
