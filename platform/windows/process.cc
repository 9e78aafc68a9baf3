// The process on Windows: its end, the signal policy (Windows raises no
// signal for a closed pipe or a file size limit: a write just fails), and
// the lines it writes on standard error.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/terminal_text.h"

namespace tev {

void IgnoreBrokenPipe() {}

void IgnoreFileSizeSignal() {}

void EndProcess(int status) { std::exit(status); }

void WriteErrorLine(std::string_view text) {
  // On a console each line of a note is shown safely, so that an escape
  // sequence in a file name cannot act on the screen; a file or a pipe gets
  // the bytes as they are.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  const bool console = GetConsoleMode(error, &mode) != FALSE;
  std::string line;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view part = text.substr(0, end);
    line += console ? TerminalText(part) : std::string(part);
    line += '\n';
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()),
                   &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

}  // namespace tev
