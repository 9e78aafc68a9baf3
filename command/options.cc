// The option interpreter and printer command emitter.
#include "command/options.h"

#include <string_view>

#include "command/banner.h"
#include "command/help.h"
#include "command/printer_settings.h"
#include "command/switch_table.h"
#include "platform/console/console.h"
#include "platform/file_numbers.h"
#include "platform/ports/port_channel.h"

namespace tev {
namespace {

constexpr std::string_view kEscape = "\x1b";

// Carries out entries 1 to SwitchCount in order. Each switch only stores,
// so the last one of a kind decides; "?" leaves through the help screen.
PrinterSettings InterpretSwitches(const std::int16_t& SwitchCount,
                                  const BoundedList<SwitchEntry>& SwitchList) {
  PrinterSettings settings;
  const int count = SwitchCount;
  for (int i = 1; i <= count; ++i) {
    const SwitchEntry& entry = SwitchList.At(i);
    // A name the parser did not check (a list made by hand) does nothing.
    const SwitchRow* row = FindSwitch(entry.SwitchName.Trimmed());
    if (row == nullptr) continue;
    if (row->kind == SwitchKind::kHelp) ShowHelp();
    row->command(settings, entry);
  }
  return settings;
}

// A command line whose one variable byte is the decimal digit `digit`.
void WriteDigitCommand(std::string_view head, int digit,
                       std::string_view tail) {
  const char text = static_cast<char>('0' + digit);
  WriteLine(kPortFileNumber, {kEscape, head, {&text, 1}, tail});
}

// One write per command, in their fixed order; the channel adds its own
// line end.
void SendCommands(const PrinterSettings& settings) {
  if (settings.ResetFlag > 0) WriteLine(kPortFileNumber, {kEscape, "E"});
  if (settings.Orientation > 0) {
    WriteDigitCommand("&l", settings.Orientation - 1, "O");
  }
  if (!settings.PitchText.empty()) {
    WriteLine(kPortFileNumber, {kEscape, "(s", settings.PitchText, "H\b\r"});
  }
  if (settings.QualityMode > 0) {
    WriteDigitCommand("(s", settings.QualityMode, "Q\b\r");
  }
  if (settings.PaperSource > 0) {
    WriteDigitCommand("&l", settings.PaperSource, "H");
  }
  if (settings.FormFeedFlag > 0) WriteLine(kPortFileNumber, {"\f"});
  if (settings.TestFlag > 0) WriteLine(kPortFileNumber, {kEscape, "z"});
}

}  // namespace

void ApplyOptions(const std::int16_t& SwitchCount,
                  const BoundedList<SwitchEntry>& SwitchList) {
  const PrinterSettings settings = InterpretSwitches(SwitchCount, SwitchList);
  PrintLines({"", BannerLine(), ""});
  OpenPortForOutput(settings.Port, kPortFileNumber);
  SendCommands(settings);
  CloseFile(kPortFileNumber);
}

}  // namespace tev
