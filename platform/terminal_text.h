// Text from outside (a printer's message, a library's error) made safe to
// show on a terminal.
#ifndef TEV_PLATFORM_TERMINAL_TEXT_H_
#define TEV_PLATFORM_TERMINAL_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace tev {

// `text` with every control character shown as '?': the C0 bytes, DEL,
// and the C1 controls, both as UTF-8 (C2 80 to C2 9F, one '?' each) and as
// lone bytes 80 to 9F that are no part of a valid UTF-8 sequence (a
// terminal may take those for CSI and the like). Other bytes stay as they
// are, so UTF-8 and 8-bit text both read as sent. At most `limit_bytes`,
// never cut inside a UTF-8 sequence.
std::string TerminalText(std::string_view text, std::size_t limit_bytes);
inline std::string TerminalText(std::string_view text) {
  return TerminalText(text, text.size());
}

// `text` on its way to the host stream `fd` (kStandardOutputStream,
// kStandardErrorStream): TerminalText when it is a terminal, else the bytes
// as they are, so that a file or a pipe receives a name as it is (as ls
// does).
inline std::string TextForDescriptor(int fd, std::string_view text) {
  if (!StreamIsTerminal(fd)) return std::string(text);
  return TerminalText(text);
}

}  // namespace tev

#endif  // TEV_PLATFORM_TERMINAL_TEXT_H_
