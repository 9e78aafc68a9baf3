// The command-line switch parser.
#include "utility/switch_parser.h"

#include <vector>

#include "platform/ascii.h"
#include "platform/console/command_tail.h"
#include "platform/error.h"
#include "utility/blanks.h"
#include "utility/error_detail.h"

namespace tev {
namespace {

constexpr char kSwitchMark = '/';
constexpr char kValueMark = ':';

// The tail from its first non-blank up to the first CR or NUL, with a to z
// made capitals; every other byte passes unchanged.
std::string ReadCommandTail() {
  std::string_view tail = StripLeadingBlanks(CommandTail());
  std::string text;
  for (char c : tail) {
    if (c == '\r' || c == '\0') break;
    text += UpperAscii(c);
  }
  return text;
}

// Every run of blanks separates two tokens; tabs do not separate.
std::vector<std::string_view> SplitAtBlanks(std::string_view line) {
  std::vector<std::string_view> tokens;
  line = StripBlanks(line);
  while (!line.empty()) {
    std::size_t blank = line.find(kBlank);
    tokens.push_back(line.substr(0, blank));
    line = blank == std::string_view::npos
               ? std::string_view()
               : StripLeadingBlanks(line.substr(blank));
  }
  return tokens;
}

// Stores at the position after `count` and counts it; a store beyond the
// capacity raises 9 before the count moves.
template <typename T>
T& NextEntry(std::int16_t& count, BoundedList<T>& list) {
  int position = count + 1;
  T& entry = list.At(position);
  count = static_cast<std::int16_t>(position);
  return entry;
}

bool IsAccepted(std::string_view text, const std::int16_t& ValidCount,
                const BoundedList<std::string>& ValidList) {
  for (int i = 1; i <= ValidCount; ++i) {
    if (ValidList.At(i) == text) return true;
  }
  return false;
}

[[noreturn]] void Refuse(std::string_view detail) {
  ErrorDetail() = detail;
  Raise(kErrorUnknownSwitch);
}

// Refuses the first stored switch whose name `ValidList` does not accept,
// naming it with its value.
void RequireAcceptedSwitches(std::int16_t switch_count,
                             const BoundedList<SwitchEntry>& switch_list,
                             const std::int16_t& valid_count,
                             const BoundedList<std::string>& valid_list) {
  for (int i = 1; i <= switch_count; ++i) {
    const SwitchEntry& entry = switch_list.At(i);
    std::string key(1, kSwitchMark);
    key += entry.SwitchName.Trimmed();
    if (IsAccepted(key, valid_count, valid_list)) continue;
    std::string_view value = entry.SwitchValue.Trimmed();
    if (!value.empty()) {
      key += kValueMark;
      key += value;
    }
    Refuse(key);
  }
}

}  // namespace

SwitchField& SwitchField::operator=(std::string_view text) {
  text = text.substr(0, kSwitchFieldChars);
  text_.assign(text);
  text_.resize(kSwitchFieldChars, kBlank);
  return *this;
}

std::string_view SwitchField::Trimmed() const {
  return StripTrailingBlanks(text_);
}

void ParseCommandLine(
    const std::int16_t& ValidCount, const BoundedList<std::string>& ValidList,
    std::int16_t& SwitchCount, BoundedList<SwitchEntry>& SwitchList,
    std::int16_t& ParamCount, BoundedList<std::string>& ParamList,
    std::int16_t& KeywordCount, BoundedList<std::string>& KeywordList,
    const std::string& Prefix) {
  const std::string line = Prefix + ReadCommandTail();

  // A second call overwrites the lists from position 1.
  if (SwitchCount > 0) SwitchCount = 0;
  if (ParamCount > 0) ParamCount = 0;
  if (KeywordCount > 0) KeywordCount = 0;
  std::int16_t held_words = 0;

  // First pass: store switches; refuse, store or hold the bare words.
  for (std::string_view token : SplitAtBlanks(line)) {
    if (token.front() == kSwitchMark) {
      if (SwitchCount < 0) Refuse(token);
      SwitchEntry& entry = NextEntry(SwitchCount, SwitchList);
      std::string_view rest = token.substr(1);
      std::size_t colon = rest.find(kValueMark);
      if (colon == std::string_view::npos) {
        entry.SwitchName = rest;
        entry.SwitchValue = std::string_view();
      } else {
        entry.SwitchName = rest.substr(0, colon);
        entry.SwitchValue = rest.substr(colon + 1);
      }
    } else if (KeywordCount < 0) {
      if (ParamCount < 0) Refuse(token);
      NextEntry(ParamCount, ParamList) = token;
    } else {
      NextEntry(held_words, KeywordList) = token;
    }
  }

  // Second pass: every switch name must be accepted, value aside.
  RequireAcceptedSwitches(SwitchCount, SwitchList, ValidCount, ValidList);

  // Third pass: sort the held words into keywords, compacted in place, and
  // parameters.
  for (int i = 1; i <= held_words; ++i) {
    const std::string word = KeywordList.At(i);
    if (IsAccepted(word, ValidCount, ValidList)) {
      NextEntry(KeywordCount, KeywordList) = word;
    } else if (ParamCount >= 0) {
      NextEntry(ParamCount, ParamList) = word;
    } else {
      Refuse(word);
    }
  }

  if (SwitchCount < 1) SwitchCount = 0;
  if (ParamCount < 1) ParamCount = 0;
  if (KeywordCount < 1) KeywordCount = 0;
}

}  // namespace tev
