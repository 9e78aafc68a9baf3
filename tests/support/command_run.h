// Runs the printer-options command in-process on a command tail, with a
// capture console, and returns its exit status and console bytes.
#ifndef TEV_TESTS_SUPPORT_COMMAND_RUN_H_
#define TEV_TESTS_SUPPORT_COMMAND_RUN_H_

#include <string>

#include "platform/console/console.h"
#include "platform/program_end.h"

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

// Runs `body` with a capture console installed: the status it ended the
// program with (-1 when it returned) and the console bytes.
template <typename Body>
CommandRun RunCaptured(bool terminal, Body&& body) {
  CaptureConsole console(terminal);
  ScopedConsole installed(console);
  CommandRun run;
  try {
    body();
  } catch (const ProgramEnd& end) {
    run.status = end.status;
  }
  run.console = console.text();
  return run;
}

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
