// The untrapped-error report: one line naming the error, the module and a
// location, then, for a person at a terminal, a wait for a key.
#include "platform/untrapped_error.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/error.h"
#include "platform/program_end.h"

namespace tev {
namespace {

// The host has no code segment to point into, and the report always comes
// from the same place (an error while the trap is busy), so the location is
// one fixed address.
constexpr std::string_view kLocation = "0000:0000";

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

// Standard input in raw mode, without echo and without signal keys, for as
// long as the object lives; the saved mode comes back however the scope
// is left.
class RawKeyboard {
 public:
  RawKeyboard() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Keys typed before the prompt was shown do not answer it.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
  }
  ~RawKeyboard() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

  // Waits for one key; a terminal that hangs up ends the wait too.
  void WaitForKey() {
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

void ReportUntrappedError(int code) {
  // The console may be what failed; the exit status still tells the code.
  try {
    std::string line = "\r\n" + std::string(SystemErrorMessage(code)) + " in " +
                       "module " + "TEV" + "     " + " at address " +
                       std::string(kLocation) + "\r\n";
    Console().Write(line);
  } catch (...) {
  }
  // As after the error report: the host failure behind the code, named on
  // standard error, also when the console itself was what failed.
  WriteHostNote();
  try {
    if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
      RawKeyboard keyboard;
      Console().Write(kKeyPrompt);
      keyboard.WaitForKey();
      Console().Write("\r\n");
    }
  } catch (...) {
  }
  throw ProgramEnd{code};
}

}  // namespace tev
