// The keyboard on a pseudo-terminal: the terminal's key sequences as PC
// extended keys, raw mode and its restoring, the wait and the end of input.
#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/support/pty_keyboard.h"
#include "utility/keyboard_input.h"

namespace tev {
namespace {

using testing::PtyKeyboard;

// Types byte sequences into a pseudo-terminal and checks what WaitKeyboard, PollKeyboard and
// WaitForKey make of them. Each test creates its own PtyKeyboard before it reads. A test either
// holds RawKeyboardMode and types at once, or leaves the mode switch to the read and types through
// TypeWhenRaw.
std::string Key(char scan) { return ExtendedKey(scan); }

TEST(Keyboard, TerminalSequencesBecomeScanCodes) {
  // Terminals differ in what they send, so several sequences share a key: ESC O P, ESC [11~ and
  // ESC [[A all mean F1, scan code 0x3B.
  const struct {
    std::string typed;
    std::string key;
  } cases[] = {
      {"\x1bOP", Key(0x3B)},
      {"\x1b[11~", Key(0x3B)},
      {"\x1b[[A", Key(0x3B)},
      {"\x1bOQ", Key(0x3C)},
      {"\x1bOR", Key(0x3D)},
      {"\x1bOS", Key(0x3E)},
      {"\x1b[[E", Key(0x3F)},
      {"\x1b[15~", Key(0x3F)},
      {"\x1b[17~", Key(0x40)},
      {"\x1b[18~", Key(0x41)},
      {"\x1b[19~", Key(0x42)},
      {"\x1b[20~", Key(0x43)},
      {"\x1b[21~", Key(0x44)},
      {"\x1b[23~", Key(kScanF11)},
      {"\x1b[24~", Key(kScanF12)},
      {"\x1b[A", Key(0x48)},
      {"\x1bOA", Key(0x48)},
      {"\x1b[B", Key(0x50)},
      {"\x1b[D", Key(0x4B)},
      {"\x1b[C", Key(0x4D)},
      {"\x1b[1;5A", Key(0x48)},
      {"\x1b[H", Key(0x47)},
      {"\x1b[1~", Key(0x47)},
      {"\x1bOH", Key(0x47)},
      {"\x1b[7~", Key(0x47)},
      {"\x1b[F", Key(0x4F)},
      {"\x1b[4~", Key(0x4F)},
      {"\x1bOF", Key(0x4F)},
      {"\x1b[5~", Key(0x49)},
      {"\x1b[6~", Key(0x51)},
      {"\x1b[2~", Key(0x52)},
      {"\x1b[3~", Key(0x53)},
      {"a", "a"},
      {"\r", "\r"},
      {"\x7f", "\x08"},
      {"\x03", "\x03"},
      {"\x1b[99~x", "x"},  // no such key: skipped
  };
  PtyKeyboard pty;
  // Declared after the terminal, so it is destroyed first, while the terminal still exists.
  RawKeyboardMode raw;  // held across keys, as a person types ahead
  std::string all;
  // Everything is typed as one run, so the end of each sequence must be found without a pause to
  // mark it. A byte too many or too few would shift the rows that follow.
  for (const auto& c : cases) all += c.typed;
  pty.Type(all);
  for (const auto& c : cases) {
    EXPECT_EQ(WaitKeyboard(), c.key) << "typed \\e" << c.typed.substr(1);
  }
}

TEST(Keyboard, EscapeAloneIsTheEscapeKey) {
  PtyKeyboard pty;
  RawKeyboardMode raw;
  pty.Type("\x1b");
  EXPECT_EQ(WaitKeyboard(), "\x1b");
  // The literal is split because \x takes every hex digit after it, and b is one.
  pty.Type(
      "\x1b"
      "b");
  EXPECT_EQ(WaitKeyboard(), "\x1b");
  EXPECT_EQ(WaitKeyboard(), "b");
}

TEST(Keyboard, RawModeIsRestored) {
  PtyKeyboard pty;
  const termios before = pty.Mode();
  // The terminal must start in line mode, or the comparisons below would prove nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  // No RawKeyboardMode is held here, so WaitKeyboard has to enter raw mode and leave it by itself.
  pty.TypeWhenRaw("k");
  EXPECT_EQ(WaitKeyboard(), "k");
  const termios after = pty.Mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(Keyboard, PollGivesEmptyTextWhenNoKeyWaits) {
  PtyKeyboard pty;
  EXPECT_EQ(PollKeyboard(), "");
  RawKeyboardMode raw;
  pty.Type("\x1bOP");
  std::string key;
  // A poll does not wait, so it may run before the typed bytes can be read; hence the repeated
  // tries.
  for (int i = 0; i < 200 && key.empty(); ++i) key = PollKeyboard();
  EXPECT_EQ(key, Key(0x3B));
}

TEST(Keyboard, HangUpEndsTheWaitWith62) {
  PtyKeyboard pty;
  pty.HangUp();
  try {
    WaitKeyboard();
    // Without this, a WaitKeyboard that returned normally would let the test pass.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kErrorInputPastEnd);
  }
}

TEST(Keyboard, WaitForKeyOnATerminal) {
  // A plain key comes back in upper case with code 0. An extended key comes back as one NUL
  // character with its scan code: F12 gives 0x86.
  const struct {
    std::string typed;
    std::string key;
    std::int16_t code;
  } cases[] = {
      {"a", "A", 0},
      {"\x1bOP", std::string(1, '\0'), 59},
      {"\x1b[A", std::string(1, '\0'), 0x48},
      {"\x1b[24~", std::string(1, '\0'), 0x86},
  };
  for (const auto& c : cases) {
    PtyKeyboard pty;
    pty.TypeWhenRaw(c.typed, 20);
    std::string key;
    // None of the rows expects -1, so a code that was never set shows up.
    std::int16_t code = -1;
    WaitForKey(key, code);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(pty.watchdog_fired());
  }
}

}  // namespace
}  // namespace tev
