// Keyboard input: an edited line through DOS's buffered input, and one
// keystroke with ordinary and extended keys told apart.
#ifndef TEV_UTILITY_KEYBOARD_INPUT_H_
#define TEV_UTILITY_KEYBOARD_INPUT_H_

#include <cstdint>
#include <string>

namespace tev {

// Reads one line (at most `width` characters, 0 to 254) and gives it padded
// with blanks to exactly `width` characters. Raises 5 for another width.
std::string ReadInputLine(const std::int16_t& width);

// Waits for one key: `key` is its character upper-cased (a to z only), or
// NUL for an extended key, whose scan code goes to `extended_code` (0 for
// an ordinary key). Raises 62 when the input ends before a key comes.
void WaitForKey(std::string& key, std::int16_t& extended_code);

}  // namespace tev

#endif  // TEV_UTILITY_KEYBOARD_INPUT_H_
