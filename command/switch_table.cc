// The switch table and the commands of its rows.
#include "command/switch_table.h"

#include <array>
#include <optional>

#include "command/error_codes.h"
#include "platform/error.h"
#include "platform/ports/ports.h"
#include "utility/blanks.h"
#include "utility/error_detail.h"

namespace tev {
namespace {

void SetDraft(PrinterSettings& s, const SwitchEntry&) { s.QualityMode = 1; }
void SetLetterQuality(PrinterSettings& s, const SwitchEntry&) {
  s.QualityMode = 2;
}
void SetPortrait(PrinterSettings& s, const SwitchEntry&) { s.Orientation = 1; }
void SetLandscape(PrinterSettings& s, const SwitchEntry&) { s.Orientation = 2; }
void SetFormFeed(PrinterSettings& s, const SwitchEntry&) { s.FormFeedFlag = 1; }
void SetReset(PrinterSettings& s, const SwitchEntry&) { s.ResetFlag = 1; }
void SetTest(PrinterSettings& s, const SwitchEntry&) { s.TestFlag = 1; }

void SetPaperSource(PrinterSettings& s, const SwitchEntry& entry) {
  const std::string_view value = entry.SwitchValue.Trimmed();
  if (value == "TRAY") {
    s.PaperSource = 1;
  } else if (value == "ENVELOPE") {
    s.PaperSource = 3;
  } else {
    ErrorDetail() = value;
    Raise(kErrorIllegalPaperSource);
  }
}

void SetPitch(PrinterSettings& s, const SwitchEntry& entry) {
  const std::string_view value = entry.SwitchValue.Trimmed();
  if (value == "10" || value == "17" || value == "20") {
    // 17 cpi is the printer's 16.67 pitch, which it is sent as.
    s.PitchText = value == "17" ? "16" : value;
  } else {
    ErrorDetail().assign(value).append(" cpi");
    Raise(kErrorIllegalCpi);
  }
}

void SetPort(PrinterSettings& s, const SwitchEntry& entry) {
  // Only this value loses its leading blanks too.
  const std::string_view port = StripBlanks(entry.SwitchValue.text());
  ErrorDetail() = port;
  // A legal value is a channel name without its colon: LPT1 to LPT3,
  // COM1 to COM4.
  s.PortName.assign(port).push_back(':');
  std::optional<PortId> parsed = ParsePortName(s.PortName);
  if (!parsed) Raise(kErrorIllegalPort);
  s.Port = *parsed;
}

using enum SwitchKind;

// In the order of ValidSwitches; help_position orders the help screen.
constexpr std::array kSwitches = std::to_array<SwitchRow>({
    {"/?", kHelp, nullptr, "", "/?", "This help description.", 11, 0, ""},
    {"/DRAFT", kFlag, SetDraft, "", "/DRAFT", "Turn on draft printing.", 7, 0,
     ""},
    {"/LQ", kFlag, SetLetterQuality, "", "/LQ", "Turn on LQ printing.", 8, 0,
     ""},
    {"/PORTRAIT", kFlag, SetPortrait, "", "/PORTRAIT",
     "Print using Portrait orientation.", 9, 0, ""},
    {"/LANDSCAPE", kFlag, SetLandscape, "", "/LANDSCAPE",
     "Print using Landscape orientation.", 10, 0, ""},
    {"/FF", kFlag, SetFormFeed, "", "/FF", "Formfeed paper.", 5, 0, ""},
    {"/PORT", kValue, SetPort, "LPT(1-3)|COM(1-4)",
     "/PORT:", "Uses LPT/COM1-4, default is LPT1.", 1, kErrorIllegalPort,
     "tev: /PORT takes LPT1, LPT2, LPT3, COM1, COM2, COM3 or COM4, as in "
     "/PORT:LPT2"},
    {"/RESET", kFlag, SetReset, "", "/RESET",
     "Resets printer to power-on defaults.", 3, 0, ""},
    {"/CPI", kValue, SetPitch, "10|17|20",
     "/CPI:", "Changes to 10, 17, or 20 CPI.", 2, kErrorIllegalCpi,
     "tev: /CPI takes 10, 17 or 20, as in /CPI:17"},
    {"/TEST", kFlag, SetTest, "", "/TEST", "Starts printer self test.", 4, 0,
     ""},
    {"/FEED", kValue, SetPaperSource, "TRAY|ENVELOPE", "/FEED",
     "Feed in paper from tray or an envelope.", 6, kErrorIllegalPaperSource,
     "tev: /FEED takes TRAY or ENVELOPE, as in /FEED:TRAY"},
});

// What a row must hold for the help screen, the parser and the interpreter
// to agree on it: a slash and a name, a command that fits its kind, values
// shown exactly for a switch that takes one, and help positions 1 to the
// number of rows, each once.
constexpr bool TableIsConsistent() {
  std::array<bool, kSwitches.size() + 1> placed{};
  for (std::size_t i = 0; i < kSwitches.size(); ++i) {
    const SwitchRow& row = kSwitches[i];
    if (row.text.size() < 2 || row.text[0] != '/') return false;
    if ((row.kind == kHelp) != (row.command == nullptr)) return false;
    if ((row.kind == kValue) != !row.usage_values.empty()) return false;
    if ((row.kind == kValue) != (row.refusal_code != 0)) return false;
    if (row.help_position < 1 ||
        row.help_position > static_cast<int>(kSwitches.size())) {
      return false;
    }
    const auto position = static_cast<std::size_t>(row.help_position);
    if (placed[position]) return false;
    placed[position] = true;
    for (std::size_t j = 0; j < i; ++j) {
      if (kSwitches[j].text == row.text) return false;
    }
  }
  return true;
}
static_assert(TableIsConsistent());

}  // namespace

std::span<const SwitchRow> SwitchTable() { return kSwitches; }

std::int16_t SwitchTableSize() {
  return static_cast<std::int16_t>(kSwitches.size());
}

const SwitchRow* FindSwitch(std::string_view name) {
  for (const SwitchRow& row : kSwitches) {
    if (row.name() == name) return &row;
  }
  return nullptr;
}

}  // namespace tev
