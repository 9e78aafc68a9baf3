// Runs the printer-options command in-process on a command tail, with a
// capture console, and returns its exit status and console bytes.
#ifndef TEV_TESTS_SUPPORT_COMMAND_RUN_H_
#define TEV_TESTS_SUPPORT_COMMAND_RUN_H_

#include <string>

#include "platform/console.h"

namespace tev::testing {

// A capture console installed for the lifetime of the object.
struct InstalledCapture {
  explicit InstalledCapture(bool terminal = false) : console(terminal) {}
  CaptureConsole console;
  ScopedConsole installed{console};
};

struct CommandRun {
  int status = -1;
  std::string console;
};

// `arguments` is the tail without its CR. Install a FakePorts (and a
// FakeDos when the version matters) before calling.
CommandRun RunCommandTail(const std::string& arguments, bool terminal = false);

// What the console shows for the error report whose third line is
// "TEV Error - " + `error_line`.
std::string ReportBytes(const std::string& error_line);

// The banner that a normal run prints before opening the port.
std::string BannerBytes();

// The help screen that /? prints.
std::string HelpScreenBytes();

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_COMMAND_RUN_H_
