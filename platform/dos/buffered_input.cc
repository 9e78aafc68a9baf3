// Function 0Ah: buffered keyboard input, with DOS's echo and editing on a
// terminal and plain lines from a pipe or file. Every host answers it alike,
// over the keyboard it supplies.
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/keyboard.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/host.h"

namespace tev::dos {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBackspace = 0x08;
constexpr char kBell = 0x07;
constexpr char kCtrlC = 0x03;
constexpr char kEscape = 0x1B;

// What a character shows on the screen: control characters as ^ and a
// letter, as DOS echoes them.
std::string EchoOf(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20) return std::string{'^', static_cast<char>(code + 0x40)};
  return std::string(1, c);
}

// Reads an edited line from the terminal: at most `max_chars` characters,
// the bell at more, Backspace (and the left arrow, as on DOS) erasing the
// last one, Esc starting the line again, Enter ending. Ctrl-C ends the program
// as Ctrl-Break does, with the terminal restored first.
std::string ReadTerminalLine(std::size_t max_chars) {
  std::string line;
  bool interrupted = false;
  auto erase_last = [&line] {
    if (line.empty()) return;
    const std::size_t width = EchoOf(line.back()).size();
    line.pop_back();
    for (std::size_t i = 0; i < width; ++i) WriteToKeyboardTerminal("\b \b");
  };
  {
    RawKeyboardMode raw;
    for (;;) {
      bool at_end = false;
      std::optional<std::string> key = NextKey(-1, at_end);
      if (!key) break;  // the terminal hung up: keep what was typed
      if (key->size() == 2) {
        if ((*key)[1] == kScanLeft) erase_last();
        continue;  // DOS's template keys are not offered
      }
      const char c = (*key)[0];
      if (c == kCarriageReturn || c == kLineFeed) {
        WriteToKeyboardTerminal("\r");
        break;
      }
      if (c == kCtrlC) {
        WriteToKeyboardTerminal("^C\r\n");
        interrupted = true;
        break;
      }
      if (c == kBackspace) {
        erase_last();
        continue;
      }
      if (c == kEscape) {
        // DOS drops the line typed so far and starts again below it.
        line.clear();
        WriteToKeyboardTerminal("\\\r\n");
        continue;
      }
      if (line.size() >= max_chars) {
        WriteToKeyboardTerminal(std::string(1, kBell));
        continue;
      }
      line += c;
      WriteToKeyboardTerminal(EchoOf(c));
    }
  }
  if (interrupted) std::raise(SIGINT);
  return line;
}

// The next line of redirected input, ended by LF, CR or CR LF: its first
// `max_chars` characters (the rest of the line is dropped, as DOS drops
// what does not fit); the empty line at the end of input. A line ended by
// CR leaves the LF that may follow it for the next call to drop, so a line
// never waits for the byte after its own end.
std::string ReadRedirectedLine(std::size_t max_chars) {
  static bool after_carriage_return = false;
  if (after_carriage_return) {
    after_carriage_return = false;
    if (PeekInputByte() == kLineFeed) NextInputByte();
  }
  std::string line;
  for (;;) {
    std::optional<char> c = NextInputByte();
    if (!c || *c == kLineFeed) break;
    if (*c == kCarriageReturn) {
      after_carriage_return = true;
      break;
    }
    if (line.size() < max_chars) line += *c;
  }
  return line;
}

}  // namespace

void HandleBufferedInput(RegistersLong& r) {
  const FarPointer buffer{r.ds, r.dx};
  const std::uint8_t max_bytes = Memory().Byte(
      {buffer.segment,
       static_cast<std::uint16_t>(buffer.offset + input_buffer::kMaxOffset)});
  if (max_bytes == 0) return;  // no room even for the CR: DOS reads nothing
  const std::size_t max_chars = max_bytes - 1u;
  const std::string line = KeyboardIsTerminal() ? ReadTerminalLine(max_chars)
                                                : ReadRedirectedLine(max_chars);
  Memory().SetByte(
      {buffer.segment,
       static_cast<std::uint16_t>(buffer.offset + input_buffer::kCountOffset)},
      static_cast<std::uint8_t>(line.size()));
  const FarPointer text{
      buffer.segment,
      static_cast<std::uint16_t>(buffer.offset + input_buffer::kTextOffset)};
  Memory().Store(text, line + kCarriageReturn);
}

}  // namespace tev::dos
