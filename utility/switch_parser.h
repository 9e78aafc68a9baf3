// ParseCommandLine: splits the command tail into switches, keywords and
// parameters, and validates them against the caller's accepted texts.
#ifndef TEV_UTILITY_SWITCH_PARSER_H_
#define TEV_UTILITY_SWITCH_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "utility/bounded_list.h"

namespace tev {

// A switch, keyword or parameter that the caller does not accept; the
// offending text is in ErrorDetail.
inline constexpr int kErrorUnknownSwitch = 101;

inline constexpr std::size_t kSwitchFieldChars = 127;

// A text of exactly kSwitchFieldChars characters. Storing a shorter text
// fills the rest with blanks; storing a longer one keeps its beginning.
class SwitchField {
 public:
  SwitchField() : text_(kSwitchFieldChars, ' ') {}
  explicit SwitchField(std::string_view text) : SwitchField() { *this = text; }
  SwitchField& operator=(std::string_view text);

  // All kSwitchFieldChars characters, fill included.
  const std::string& text() const { return text_; }
  // The stored text again: the field without its trailing blanks.
  std::string_view Trimmed() const;

  friend bool operator==(const SwitchField&, const SwitchField&) = default;

 private:
  std::string text_;
};

// One parsed switch: the characters after the slash up to the first colon,
// and the characters after that colon.
struct SwitchEntry {
  SwitchField SwitchName;
  SwitchField SwitchValue;
  friend bool operator==(const SwitchEntry&, const SwitchEntry&) = default;
};

// Reads the command tail (Prefix in front of it), stores the switches in
// SwitchList and the bare words in KeywordList (when ValidList accepts
// them) or ParamList. A negative count refuses that kind; every count comes
// back as the number stored. Raises 101 with ErrorDetail set for a refused
// token, an unknown switch name or an unmatched bare word, and 9 when a
// list is too small.
void ParseCommandLine(
    const std::int16_t& ValidCount, const BoundedList<std::string>& ValidList,
    std::int16_t& SwitchCount, BoundedList<SwitchEntry>& SwitchList,
    std::int16_t& ParamCount, BoundedList<std::string>& ParamList,
    std::int16_t& KeywordCount, BoundedList<std::string>& KeywordList,
    const std::string& Prefix);

}  // namespace tev

#endif  // TEV_UTILITY_SWITCH_PARSER_H_
