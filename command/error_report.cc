// The error report.
#include "command/error_report.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "command/banner.h"
#include "command/startup.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/program_end.h"
#include "utility/error_detail.h"
#include "utility/switch_parser.h"

namespace tev {
namespace {

// Best effort: the report is already on the console, so a standard error
// that cannot be written changes nothing about the run.
void WriteStandardErrorLine(std::string line) {
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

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
  PrintLine({"TEV Error - ", message, ErrorDetail()});
  PrintLine({});
  const std::string note = TakeHostNote();
  if (!note.empty()) WriteStandardErrorLine(note);
  EndOfProgram(code);
}

}  // namespace tev
