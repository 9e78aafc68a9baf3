// Console line output over the installed ConsoleOutput.
#include "platform/console/console.h"

#include <string>

#include "platform/host.h"
#include "platform/terminal_text.h"

namespace tev {

namespace {
// Each print call gathers its whole text first and hands it to the current console in one Write.
// Clearing the screen and converting outside text depend on what that console reports about
// itself.
constexpr std::size_t kConsoleColumns = 80;
}  // namespace

ConsoleOutput& Console() {
  return Seam<ConsoleOutput>::Or(StandardOutputConsole);
}

void PrintLine(std::initializer_list<std::string_view> items) {
  std::string line;
  std::size_t column = 0;
  for (std::string_view item : items) {
    // The column check keeps an item longer than 80 from being preceded by an empty line. With 50
    // characters held, 30 more fit and 31 wrap.
    if (column > 0 && column + item.size() > kConsoleColumns) {
      line += "\r\n";
      column = 0;
    }
    line.append(item);
    column += item.size();
  }
  line += "\r\n";
  Console().Write(line);
}

void PrintLines(std::span<const std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text += "\r\n";
  }
  Console().Write(text);
}

void ClearScreen() {
  std::string_view clear = Console().ClearSequence();
  if (!clear.empty()) Console().Write(clear);
}

std::string ConsoleText(std::string_view text) {
  if (!Console().IsTerminal()) return std::string(text);
  return TerminalText(text);
}

}  // namespace tev
