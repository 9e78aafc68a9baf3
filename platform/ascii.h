// Letter case as DOS names and keys know it: only a to z change; every
// other byte, those from 80h up included, stays as it is, whatever the
// locale.
#ifndef TEV_PLATFORM_ASCII_H_
#define TEV_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

namespace tev {

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with a to z upper-cased and nothing else changed.
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

}  // namespace tev

#endif  // TEV_PLATFORM_ASCII_H_
