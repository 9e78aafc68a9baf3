// Function 0Ah on the host through ReadInputLine: a person typing on a
// pseudo-terminal (echo, Backspace, the bell), and lines from a pipe.
#include <gtest/gtest.h>

#include "tests/support/pty_keyboard.h"
#include "utility/keyboard_input.h"

namespace tev {
namespace {

using testing::PipeKeyboard;
using testing::PtyKeyboard;

TEST(HostBufferedInput, TypedLineWithEchoAndEditing) {
  const struct {
    int width;
    std::string typed;
    std::string line;
    std::string echo;
  } cases[] = {
      {5, "AB\r", "AB   ", "AB\r"},
      {5, "ab\n", "ab   ", "ab\r"},
      {5,
       "ABC\x7f\x7f"
       "D\r",
       "AD   ", "ABC\b \b\b \bD\r"},
      {5,
       "\x08"
       "A\r",
       "A    ", "A\r"},  // nothing to erase
      {3, "ABCDE\r", "ABC", "ABC\a\a\r"},
      {0, "X\r", "", "\a\r"},
      {5, "AB\x1b[DC\r", "AC   ", "AB\b \bC\r"},  // left arrow erases
      {5, "\x1bOPA\r", "A    ", "A\r"},           // F1 types nothing
      {5, "A\x01\r", "A\x01   ", "A^A\r"},
      // Esc starts again below; the terminal turns the echoed LF into CR LF.
      {5,
       "XYZ\x1b"
       "AB\r",
       "AB   ", "XYZ\\\r\r\nAB\r"},
  };
  for (const auto& c : cases) {
    PtyKeyboard pty;
    const termios before = pty.Mode();
    pty.TypeWhenRaw(c.typed);
    EXPECT_EQ(ReadInputLine(static_cast<std::int16_t>(c.width)), c.line)
        << c.typed;
    pty.JoinTyping();
    EXPECT_EQ(pty.Output(), c.echo) << c.typed;
    EXPECT_EQ(pty.Mode().c_lflag, before.c_lflag);
    EXPECT_FALSE(pty.watchdog_fired());
  }
}

TEST(HostBufferedInput, HungUpTerminalKeepsWhatWasTyped) {
  PtyKeyboard pty;
  pty.TypeWhenRaw("XY", 0, /*hang_up=*/true);
  EXPECT_EQ(ReadInputLine(4), "XY  ");
}

TEST(HostBufferedInput, LinesFromAPipe) {
  PipeKeyboard input("ONE\nTWO\r\nTHREE\rFOUR\r\rTOOLONGLINE\nLAST");
  for (const char* expected : {"ONE  ", "TWO  ", "THREE", "FOUR ", "     ",
                               "TOOLO", "LAST ", "     ", "     "}) {
    EXPECT_EQ(ReadInputLine(5), expected);
  }
}

TEST(HostBufferedInput, CarriageReturnAndLineFeedInSeparateWrites) {
  PipeKeyboard input("A\r", /*keep_open=*/true);
  EXPECT_EQ(ReadInputLine(3), "A  ");
  input.Write("\nB\n");
  input.Close();
  EXPECT_EQ(ReadInputLine(3), "B  ");
  EXPECT_EQ(ReadInputLine(3), "   ");
}

}  // namespace
}  // namespace tev
