// The option interpreter and printer command emitter.
#include "command/options.h"

#include <string>
#include <string_view>

#include "command/banner.h"
#include "command/error_report.h"
#include "command/help.h"
#include "platform/console/console.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/ports/port_channel.h"
#include "platform/ports/ports.h"
#include "utility/blanks.h"
#include "utility/error_detail.h"

namespace tev {
namespace {

constexpr std::string_view kEscape = "\x1b";

// The DOS printer device: no colon, a channel of its own beside LPT1:.
constexpr std::string_view kDefaultPortName = "LPT1";

}  // namespace

void ApplyOptions(const std::int16_t& SwitchCount,
                  const BoundedList<SwitchEntry>& SwitchList) {
  std::int16_t QualityMode = 0;
  std::int16_t Orientation = 0;
  std::int16_t FormFeedFlag = 0;
  std::int16_t ResetFlag = 0;
  std::int16_t TestFlag = 0;
  std::int16_t PaperSource = 0;
  std::string_view PitchText;
  std::string PortName(kDefaultPortName);

  // Every test below is made whatever the earlier ones found; each one only
  // stores, so the last switch of a kind decides.
  const int count = SwitchCount;
  for (int i = 1; i <= count; ++i) {
    const SwitchEntry& entry = SwitchList.At(i);
    const std::string_view name = entry.SwitchName.Trimmed();
    const std::string_view value = entry.SwitchValue.Trimmed();
    if (name == "?") ShowHelp();
    if (name == "DRAFT") QualityMode = 1;
    if (name == "LQ") QualityMode = 2;
    if (name == "PORTRAIT") Orientation = 1;
    if (name == "LANDSCAPE") Orientation = 2;
    if (name == "FF") FormFeedFlag = 1;
    if (name == "RESET") ResetFlag = 1;
    if (name == "TEST") TestFlag = 1;
    if (name == "FEED") {
      if (value == "TRAY") {
        PaperSource = 1;
      } else if (value == "ENVELOPE") {
        PaperSource = 3;
      } else {
        ErrorDetail() = value;
        Raise(kErrorIllegalPaperSource);
      }
    }
    if (name == "CPI") {
      if (value == "10" || value == "17" || value == "20") {
        PitchText = value;
        if (PitchText == "17") PitchText = "16";
      } else {
        ErrorDetail().assign(value).append(" cpi");
        Raise(kErrorIllegalCpi);
      }
    }
    if (name == "PORT") {
      const std::string_view port = StripBlanks(entry.SwitchValue.text());
      ErrorDetail() = port;
      // A legal value is a channel name without its colon: LPT1 to LPT3,
      // COM1 to COM4.
      PortName.assign(port).push_back(':');
      if (!ParsePortName(PortName)) Raise(kErrorIllegalPort);
    }
  }

  PrintLines({"", BannerLine(), ""});

  // One write per command; the channel adds its own line end.
  OpenPortForOutput(PortName, kPortFileNumber);
  if (ResetFlag > 0) WriteLine(kPortFileNumber, {kEscape, "E"});
  if (Orientation > 0) {
    const char digit = static_cast<char>('0' + Orientation - 1);
    WriteLine(kPortFileNumber, {kEscape, "&l", {&digit, 1}, "O"});
  }
  if (!PitchText.empty()) {
    WriteLine(kPortFileNumber, {kEscape, "(s", PitchText, "H\b\r"});
  }
  if (QualityMode > 0) {
    const char digit = static_cast<char>('0' + QualityMode);
    WriteLine(kPortFileNumber, {kEscape, "(s", {&digit, 1}, "Q\b\r"});
  }
  if (PaperSource > 0) {
    const char digit = static_cast<char>('0' + PaperSource);
    WriteLine(kPortFileNumber, {kEscape, "&l", {&digit, 1}, "H"});
  }
  if (FormFeedFlag > 0) WriteLine(kPortFileNumber, {"\f"});
  if (TestFlag > 0) WriteLine(kPortFileNumber, {kEscape, "z"});
  CloseFile(kPortFileNumber);
}

}  // namespace tev
