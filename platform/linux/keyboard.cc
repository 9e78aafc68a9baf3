// Keys from standard input on Linux: read ahead once, a terminal's key
// sequences decoded here into the PC's keys, waited for in poll(2) so that
// a wait costs no processor time; and the terminal's raw mode.
#include "platform/console/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/host.h"

namespace tev {
namespace {

constexpr char kEscape = 0x1B;
constexpr char kDeleteByte = 0x7F;
constexpr char kBackspace = 0x08;
// How long the rest of an escape sequence may take to arrive after its
// first byte; a terminal sends a sequence in one write, a person cannot
// type Esc and [ this fast.
constexpr int kSequenceMs = 50;
constexpr std::size_t kLongestSequence = 32;

enum class Fill { kData, kTimeout, kEnd };

std::string& Pending() {
  static std::string pending;
  return pending;
}

Fill FillInput(int timeout_ms) {
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Fill::kEnd;
    }
    if (ready == 0) return Fill::kTimeout;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 is the end of a pipe or file; EIO is a terminal that hung up.
    if (got <= 0) return Fill::kEnd;
    Pending().append(buffer, static_cast<std::size_t>(got));
    return Fill::kData;
  }
}

// True when byte `index` of the read-ahead is there, waiting up to
// kSequenceMs for each further read it takes.
bool HaveByte(std::size_t index) {
  while (Pending().size() <= index) {
    if (FillInput(kSequenceMs) != Fill::kData) return false;
  }
  return true;
}

std::optional<char> ScanOfTilde(int number) {
  switch (number) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPageUp;
    case 6:
      return kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<char>(kScanF1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<char>(kScanF1 + 5 + number - 17);
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return std::nullopt;
  }
}

std::optional<char> ScanOfFinal(char final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<char>(kScanF1 + final - 'P');
    default:
      return std::nullopt;
  }
}

enum class Sequence { kLoneEscape, kKey, kUnknown };

// Reads the escape sequence at the front of the read-ahead. kLoneEscape
// when it did not arrive whole (the Esc key itself, or Esc and an ordinary
// key); otherwise `length` bytes form a sequence, a key when `scan` is set.
// Modifier parameters (Shift, Ctrl, Alt) are ignored: the key is the key.
Sequence ParseEscape(std::size_t& length, std::optional<char>& scan) {
  const std::string& in = Pending();
  if (!HaveByte(1)) return Sequence::kLoneEscape;
  if (in[1] == 'O') {
    std::size_t i = 2;
    while (HaveByte(i) && in[i] >= '0' && in[i] <= '9' && i < 4) ++i;
    if (!HaveByte(i)) return Sequence::kLoneEscape;
    length = i + 1;
    scan = ScanOfFinal(in[i]);
    return scan ? Sequence::kKey : Sequence::kUnknown;
  }
  if (in[1] != '[') return Sequence::kLoneEscape;
  if (!HaveByte(2)) return Sequence::kLoneEscape;
  if (in[2] == '[') {
    // The Linux console's F1 to F5: Esc [ [ A to E.
    if (!HaveByte(3)) return Sequence::kLoneEscape;
    length = 4;
    if (in[3] >= 'A' && in[3] <= 'E') {
      scan = static_cast<char>(kScanF1 + in[3] - 'A');
      return Sequence::kKey;
    }
    return Sequence::kUnknown;
  }
  int number = 0;
  bool in_first_parameter = true;
  for (std::size_t i = 2;; ++i) {
    if (i >= kLongestSequence) {
      length = i;
      return Sequence::kUnknown;
    }
    if (!HaveByte(i)) return Sequence::kLoneEscape;
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c >= 0x30 && c <= 0x3F) {
      if (c == ';') in_first_parameter = false;
      if (in_first_parameter && c >= '0' && c <= '9' && number < 1000) {
        number = number * 10 + (c - '0');
      }
      continue;
    }
    if (c >= 0x20 && c <= 0x2F) continue;
    if (c < 0x40 || c > 0x7E) return Sequence::kLoneEscape;
    length = i + 1;
    scan = c == '~' ? ScanOfTilde(number) : ScanOfFinal(static_cast<char>(c));
    return scan ? Sequence::kKey : Sequence::kUnknown;
  }
}

}  // namespace

bool KeyboardIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::string> NextKey(int timeout_ms, bool& at_end) {
  at_end = false;
  std::string& in = Pending();
  for (;;) {
    if (in.empty()) {
      const Fill fill = FillInput(timeout_ms);
      if (fill == Fill::kEnd) at_end = true;
      if (fill != Fill::kData) return std::nullopt;
      continue;
    }
    const char c = in[0];
    if (c != kEscape) {
      in.erase(0, 1);
      // A terminal's Backspace key sends DEL; the PC's sends 08h.
      if (c == kDeleteByte && KeyboardIsTerminal())
        return std::string(1, kBackspace);
      return std::string(1, c);
    }
    std::size_t length = 1;
    std::optional<char> scan;
    switch (ParseEscape(length, scan)) {
      case Sequence::kLoneEscape:
        in.erase(0, 1);
        return std::string(1, kEscape);
      case Sequence::kKey:
        in.erase(0, length);
        return ExtendedKey(*scan);
      case Sequence::kUnknown:
        // A sequence of a key the PC does not have: no key at all.
        in.erase(0, length);
        break;
    }
  }
}

std::optional<char> PeekInputByte() {
  std::string& in = Pending();
  while (in.empty()) {
    if (FillInput(-1) != Fill::kData) return std::nullopt;
  }
  return in[0];
}

std::optional<char> NextInputByte() {
  std::optional<char> c = PeekInputByte();
  if (c) Pending().erase(0, 1);
  return c;
}

void WriteToKeyboardTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDIN_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Echo is a courtesy; a terminal that takes none loses only the echo.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DiscardKeyboardInput() { Pending().clear(); }

void DropTypedAhead() { tcflush(STDIN_FILENO, TCIFLUSH); }

static_assert(sizeof(termios) <= sizeof(KeyboardModeSave::bytes));

bool EnterRawKeyboardMode(KeyboardModeSave& saved) {
  termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  std::memcpy(saved.bytes, &mode, sizeof mode);
  termios raw = mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                        INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed ahead stay waiting.
  return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void RestoreKeyboardMode(const KeyboardModeSave& saved) {
  termios mode;
  std::memcpy(&mode, saved.bytes, sizeof mode);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

}  // namespace tev
