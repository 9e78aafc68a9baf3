// The untrapped-error report on Windows: one line naming the error, the
// module and a location, then, for a person at a console, a wait for a key.
#include "platform/console/untrapped_error.h"

#include <windows.h>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/error.h"
#include "platform/program_end.h"

namespace tev {
namespace {

constexpr std::string_view kLocation = "0000:0000";
constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != FALSE;
}

}  // namespace

void ReportUntrappedError(int code) {
  try {
    std::string line = "\r\n" + std::string(SystemErrorMessage(code)) + " in " +
                       "module " + "TEV" + "     " + " at address " +
                       std::string(kLocation) + "\r\n";
    Console().Write(line);
  } catch (...) {
  }
  WriteHostNote();
  try {
    if (IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE)) {
      RawKeyboardMode raw;
      // Keys typed before the prompt was shown do not answer it.
      FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
      DiscardKeyboardInput();
      Console().Write(kKeyPrompt);
      WaitKeyboard();
      Console().Write("\r\n");
    }
  } catch (...) {
  }
  throw ProgramEnd{code};
}

}  // namespace tev
