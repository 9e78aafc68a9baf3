// The untrapped-error report: one line naming the error, the module and a
// location, then, for a person at a terminal, a wait for a key.
#include "platform/console/untrapped_error.h"

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/host_note.h"
#include "platform/program_end.h"

namespace tev {
namespace {

// The host has no code segment to point into, and the report always comes
// from the same place (an error while the trap is busy), so the location is
// one fixed address.
constexpr std::string_view kLocation = "0000:0000";

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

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
    if (KeyboardIsTerminal() && ConsoleIsTerminal()) {
      RawKeyboardMode raw;
      // Keys typed before the prompt was shown do not answer it.
      DropTypedAhead();
      DiscardKeyboardInput();
      Console().Write(kKeyPrompt);
      // Any byte is the key; a terminal that hangs up ends the wait too.
      NextInputByte();
      Console().Write("\r\n");
    }
  } catch (...) {
  }
  throw ProgramEnd{code};
}

}  // namespace tev
