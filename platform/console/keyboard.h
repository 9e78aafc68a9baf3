// The keyboard: keys read from standard input, with the terminal's key
// sequences turned into the PC's extended keys, and the raw terminal mode.
#ifndef TEV_PLATFORM_CONSOLE_KEYBOARD_H_
#define TEV_PLATFORM_CONSOLE_KEYBOARD_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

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

// The keys themselves, and what was read ahead, come from the host
// (platform/host.h, "Keyboard").

// The keyboard poll: the next key when one is waiting, the empty text when
// none is. Never waits (beyond the moment an escape sequence needs to
// arrive whole).
std::string PollKeyboard();

// Waits for the next key without using the processor while it waits, and
// raises 62 (input past end) when standard input ends first.
std::string WaitKeyboard();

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
  KeyboardModeSave saved_{};
};

}  // namespace tev

#endif  // TEV_PLATFORM_CONSOLE_KEYBOARD_H_
