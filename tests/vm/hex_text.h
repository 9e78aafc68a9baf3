// Bytes as two-digit hex words, as the guest reports them and the host
// compares them.
#ifndef TEV_TESTS_VM_HEX_TEXT_H_
#define TEV_TESTS_VM_HEX_TEXT_H_

#include <cstdio>
#include <string>

inline std::string Hex(const std::string& bytes) {
  std::string text;
  char digits[4];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

#endif  // TEV_TESTS_VM_HEX_TEXT_H_
