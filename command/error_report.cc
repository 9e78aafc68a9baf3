// The error report.
#include "command/error_report.h"

#include "command/banner.h"
#include "command/error_codes.h"
#include "command/usage_hint.h"
#include "platform/console/console.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/host_note.h"
#include "platform/program_end.h"
#include "utility/error_detail.h"
#include "utility/switch_parser.h"

namespace tev {

// Messages ending in a colon or comma and a blank are left open for ErrorDetail to finish: a
// refused /CPI:12 reads "Illegal CPI setting: 12 cpi".
std::string ErrorMessage(int code) {
  switch (code) {
    case kErrorDeviceFault:
    case kErrorDeviceIo:
      return "Printer error: offline or disconnected.";
    case kErrorOutOfPaper:
      return "Printer error: offline or out of paper.";
    case kErrorDeviceUnavailable:
      return "Device unavailable: ";
    case kErrorDosTooOld:
      return "DOS 4.0 or later needed, ";
    case kErrorUnknownSwitch:
      return "Unknown command switch: ";
    case kErrorNoSwitches:
      return "No command switches used.";
    case kErrorIllegalPort:
      return "Illegal port specified: ";
    case kErrorIllegalCpi:
      return "Illegal CPI setting: ";
    case kErrorIllegalPaperSource:
      return "Illegal paper source: ";
    // A code without a message of its own still gets a report that names it, so 7 gives "Unknown
    // program error: # 7."
    default:
      return "Unknown program error: # " + std::to_string(code) + ".";
  }
}

void ShowError(int code) {
  // The port is closed before anything is shown, so a serial port drains
  // and a failing close is known before the report begins.
  CloseAllFiles();
  const std::string message = ErrorMessage(code);
  ClearScreen();
  PrintLine({ReportBannerLine()});
  PrintLine({});
  // The detail is shared state filled in before the raise, as SetPitch does, and is joined here
  // without a separator.
  PrintLine({"TEV Error - ", message, ConsoleText(ErrorDetail())});
  PrintLine({});
  WriteHostNote();
  WriteUsageHint(code);
  // This leaves by throwing ProgramEnd, whose status main returns, so the note and the hint have
  // to be written before it.
  EndOfProgram(code);
}

}  // namespace tev
