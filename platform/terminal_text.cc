// Text made safe for a terminal.
#include "platform/terminal_text.h"

namespace tev {
namespace {

// The length of the valid UTF-8 sequence of two to four bytes at the start
// of `text`, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;   // the second byte's range, narrower for some
  unsigned char high = 0xbf;  // lead bytes
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string TerminalText(std::string_view text, std::size_t limit_bytes) {
  std::string clean;
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = c >= 0x80 ? Utf8SequenceLength(text) : 0;
    std::string_view shown;
    if (length == 0) {
      // One byte: ASCII, or a byte that is no part of valid UTF-8.
      length = 1;
      const bool control = c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
      shown = control ? std::string_view("?") : text.substr(0, 1);
    } else if (c == 0xc2 && static_cast<unsigned char>(text[1]) <= 0x9f) {
      shown = "?";  // U+0080 to U+009F, the C1 controls
    } else {
      shown = text.substr(0, length);
    }
    if (clean.size() + shown.size() > limit_bytes) break;
    clean.append(shown);
    text.remove_prefix(length);
  }
  return clean;
}

}  // namespace tev
