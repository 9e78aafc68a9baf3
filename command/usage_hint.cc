// Usage hints: the valid values of a refused value, the switch that a word
// without its slash names, and where the switches are listed.
#include "command/usage_hint.h"

#include <array>

#include "command/switch_table.h"
#include "platform/error.h"
#include "platform/host.h"
#include "utility/error_detail.h"
#include "utility/switch_parser.h"

namespace tev {
namespace {

constexpr std::string_view kListHint =
    "tev: switches begin with a slash; tev /? lists them";
constexpr std::string_view kSlashedListHint = "tev: tev /? lists the switches";

// Words that ask other programs for their help or version.
constexpr std::array<std::string_view, 5> kHelpWords = {"HELP", "H", "?",
                                                        "VERSION", "V"};

// `token` is the refused item, upper-cased: a word without a slash, or a
// switch whose name matched none.
std::string UnknownSwitchHint(std::string_view token) {
  const bool slashed = !token.empty() && token.front() == '/';
  std::string_view word = token;
  if (slashed) {
    word.remove_prefix(1);
  } else {
    // -x and --long are how other programs spell their options.
    while (!word.empty() && word.front() == '-') word.remove_prefix(1);
  }
  const std::string_view name = word.substr(0, word.find(':'));
  for (std::string_view help : kHelpWords) {
    if (name == help)
      return std::string(slashed ? kSlashedListHint : kListHint);
  }
  if (slashed) return {};
  if (FindSwitch(name) != nullptr) {
    std::string hint = "tev: switches begin with a slash; did you mean /";
    hint.append(word);
    hint += '?';
    return hint;
  }
  return std::string(kListHint);
}

}  // namespace

std::string UsageHint(int code, std::string_view detail) {
  if (code == kErrorUnknownSwitch) return UnknownSwitchHint(detail);
  if (code == kErrorSubscriptOutOfRange) {
    // The switch list is the one list of this program that a command line
    // can overfill.
    return "tev: at most " + std::to_string(SwitchTableSize()) +
           " switches are taken";
  }
  for (const SwitchRow& row : SwitchTable()) {
    if (code != 0 && row.refusal_code == code)
      return std::string(row.refusal_hint);
  }
  return {};
}

void WriteUsageHint(int code) {
  const std::string hint = UsageHint(code, ErrorDetail());
  if (!hint.empty()) WriteErrorLine(hint);
}

}  // namespace tev
