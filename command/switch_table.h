// The switches tev accepts, one row each: what is typed, what kind of
// switch it is, what it does, and how the help screen shows it. The list of
// accepted switches, the help screen, the usage hints and the switch counts
// are all read from this table.
#ifndef TEV_COMMAND_SWITCH_TABLE_H_
#define TEV_COMMAND_SWITCH_TABLE_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "command/printer_settings.h"
#include "utility/switch_parser.h"

namespace tev {

enum class SwitchKind {
  kHelp,   // shows the help screen and ends the run
  kFlag,   // sets a setting; a value after a colon is ignored
  kValue,  // judges its value and sets a setting from it, or raises
};

// Carries out one switch: stores into `settings`, or sets ErrorDetail and
// raises for a value it refuses.
using SwitchCommand = void (*)(PrinterSettings& settings,
                               const SwitchEntry& entry);

struct SwitchRow {
  std::string_view text;  // as typed, slash included, upper case: "/PORT"
  SwitchKind kind;
  SwitchCommand command;  // null for the help switch
  // The help screen: the values in the usage lines ("10|17|20", empty for
  // a switch without one), the switch as its line names it, that line's
  // text, and the line's place among the others (from 1).
  std::string_view usage_values;
  std::string_view help_label;
  std::string_view help_text;
  int help_position;
  // The code a refused value raises, and the hint that follows its report.
  int refusal_code;
  std::string_view refusal_hint;

  // The name as the parser stores it: the text without its slash.
  constexpr std::string_view name() const { return text.substr(1); }
};

// Every accepted switch, in the order of ValidSwitches.
std::span<const SwitchRow> SwitchTable();

// The number of rows: the size of ValidSwitches and of the switch list.
std::int16_t SwitchTableSize();

// The row whose name (without the slash) is `name`, or null.
const SwitchRow* FindSwitch(std::string_view name);

}  // namespace tev

#endif  // TEV_COMMAND_SWITCH_TABLE_H_
