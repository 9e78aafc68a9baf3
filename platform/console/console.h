// The console: lines of items ended by CR LF, and clearing the screen.
#ifndef TEV_PLATFORM_CONSOLE_CONSOLE_H_
#define TEV_PLATFORM_CONSOLE_CONSOLE_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/seam.h"

namespace tev {

// Where console bytes go: standard output, or a capture in tests.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // Writes every byte or raises.
  virtual void Write(std::string_view bytes) = 0;
  // What clears the screen and homes the cursor here; empty when standard
  // output is not a terminal, so a redirected report is only its lines.
  virtual std::string_view ClearSequence() const = 0;
  // Whether a person reads it on a terminal: then outside text is shown
  // safely (ConsoleText).
  virtual bool IsTerminal() const { return !ClearSequence().empty(); }
};

// The console in use: standard output unless a test installed another.
ConsoleOutput& Console();

// Installs `console` for the lifetime of the object (tests).
using ScopedConsole = Seam<ConsoleOutput>::Scoped;

// Keeps every byte written; `terminal` decides whether a clear is written.
class CaptureConsole : public ConsoleOutput {
 public:
  static constexpr std::string_view kClear = "\x1b[H\x1b[2J";
  explicit CaptureConsole(bool terminal = false) : terminal_(terminal) {}
  void Write(std::string_view bytes) override { text_.append(bytes); }
  std::string_view ClearSequence() const override {
    return terminal_ ? kClear : std::string_view();
  }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  bool terminal_;
  std::string text_;
};

// Prints the items one after another, then CR LF. Before an item, when the
// line already holds characters and they and the item together exceed 80,
// a line end comes first.
void PrintLine(std::initializer_list<std::string_view> items);

// Prints each text as a line of its own, as PrintLine does with one item,
// all of them in one write.
void PrintLines(std::span<const std::string_view> lines);
inline void PrintLines(std::initializer_list<std::string_view> lines) {
  PrintLines(std::span<const std::string_view>(lines.begin(), lines.size()));
}

// Blank screen, cursor top left (nothing when output is redirected).
void ClearScreen();

// Text from outside the program (a name, a value from the command line) as
// the console is to print it: TerminalText on a terminal, so that no
// control byte reaches the screen raw; unchanged when output is redirected.
std::string ConsoleText(std::string_view text);

}  // namespace tev

#endif  // TEV_PLATFORM_CONSOLE_CONSOLE_H_
