// The keyboard: keys read from standard input, with the terminal's key
// sequences turned into the PC's extended keys, and the raw terminal mode.
#ifndef TEV_PLATFORM_CONSOLE_KEYBOARD_H_
#define TEV_PLATFORM_CONSOLE_KEYBOARD_H_

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace tev {

// PC scan codes of the extended keys the keyboard delivers.
inline constexpr char kScanF1 = 0x3B;  // F2 to F10 follow: 3Ch to 44h
inline constexpr char kScanF11 = static_cast<char>(0x85);
inline constexpr char kScanF12 = static_cast<char>(0x86);
inline constexpr char kScanHome = 0x47;
inline constexpr char kScanUp = 0x48;
inline constexpr char kScanPageUp = 0x49;
inline constexpr char kScanLeft = 0x4B;
inline constexpr char kScanRight = 0x4D;
inline constexpr char kScanEnd = 0x4F;
inline constexpr char kScanDown = 0x50;
inline constexpr char kScanPageDown = 0x51;
inline constexpr char kScanInsert = 0x52;
inline constexpr char kScanDelete = 0x53;

// A key: one character for an ordinary key, or NUL and the scan code for
// an extended one.
inline std::string ExtendedKey(char scan_code) {
  return std::string{'\0', scan_code};
}

// The keyboard poll: the next key when one is waiting, the empty text when
// none is. Never waits (beyond the moment an escape sequence needs to
// arrive whole).
std::string PollKeyboard();

// Waits for the next key without using the processor while it waits, and
// raises 62 (input past end) when standard input ends first.
std::string WaitKeyboard();

// The next key, waiting for ever (timeout_ms < 0) or up to timeout_ms;
// nothing on a timeout or at the end of input (then `at_end` is set).
std::optional<std::string> NextKey(int timeout_ms, bool& at_end);

// The next byte of standard input as it comes (no key decoding); nothing at
// the end of input. Shares what was read ahead with the key reader.
std::optional<char> NextInputByte();

// The byte NextInputByte would give next, left in place; nothing at the end
// of input.
std::optional<char> PeekInputByte();

// True when standard input is a terminal.
bool KeyboardIsTerminal();

// Bytes to the terminal that standard input reads from (echo, the bell).
void WriteToKeyboardTerminal(std::string_view bytes);

// Forgets what was read ahead (tests that switch standard input).
void DiscardKeyboardInput();

// Holds the terminal on standard input in raw mode (no line editing, no
// echo, no signal keys, CR as it is typed) for its lifetime, and restores
// the mode it found. Nothing when standard input is not a terminal.
class RawKeyboardMode {
 public:
  RawKeyboardMode();
  ~RawKeyboardMode();
  RawKeyboardMode(const RawKeyboardMode&) = delete;
  RawKeyboardMode& operator=(const RawKeyboardMode&) = delete;

 private:
  bool active_ = false;
  termios saved_{};
};

}  // namespace tev

#endif  // TEV_PLATFORM_CONSOLE_KEYBOARD_H_
