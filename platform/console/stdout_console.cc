// The real console: standard output, with the terminal's clear-and-home
// sequence when standard output is a terminal and nothing when redirected.
#include <errno.h>
#include <unistd.h>

#include <string_view>

#include "platform/console/console.h"
#include "platform/error.h"
#include "platform/ports/host_device.h"

namespace tev {
namespace {

class StdoutConsole : public ConsoleOutput {
 public:
  StdoutConsole() : terminal_(isatty(STDOUT_FILENO) == 1) {}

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
    return terminal_ ? CaptureConsole::kClear : std::string_view();
  }

 private:
  bool terminal_;
};

}  // namespace

ConsoleOutput& StandardOutputConsole() {
  static StdoutConsole console;
  return console;
}

}  // namespace tev
