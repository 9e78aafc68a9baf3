// Dropping blanks (20h only; tabs and other spaces stay) from text ends.
#ifndef TEV_UTILITY_BLANKS_H_
#define TEV_UTILITY_BLANKS_H_

#include <string_view>

namespace tev {

inline constexpr char kBlank = ' ';

inline std::string_view StripTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == kBlank) text.remove_suffix(1);
  return text;
}

inline std::string_view StripLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
  return text;
}

inline std::string_view StripBlanks(std::string_view text) {
  return StripTrailingBlanks(StripLeadingBlanks(text));
}

}  // namespace tev

#endif  // TEV_UTILITY_BLANKS_H_
