// The real console: standard output, with the terminal's clear-and-home
// sequence when standard output is a terminal and nothing when redirected.
// Whether it is a terminal is asked only when a clear is needed: a normal
// run never clears.
#include "platform/console/console.h"

#include <errno.h>
#include <unistd.h>

#include <string_view>

#include "platform/error.h"
#include "platform/host.h"
#include "platform/linux/host_failure.h"

namespace tev {
namespace {

class StdoutConsole : public ConsoleOutput {
 public:
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) RaiseHostErrno(kErrorDeviceIo, "standard output", errno);
      if (written == 0) Raise(kErrorDeviceIo);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  std::string_view ClearSequence() const override {
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal ? CaptureConsole::kClear : std::string_view();
  }
};

}  // namespace

bool ConsoleIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

ConsoleOutput& StandardOutputConsole() {
  static StdoutConsole console;
  return console;
}

}  // namespace tev
