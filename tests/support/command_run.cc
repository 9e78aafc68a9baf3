// Running the printer-options command in-process.
#include "tests/support/command_run.h"

#include "command/driver.h"
#include "platform/command_tail.h"
#include "platform/console.h"
#include "platform/program_end.h"

namespace tev::testing {

CommandRun RunCommandTail(const std::string& arguments, bool terminal) {
  CaptureConsole console(terminal);
  ScopedConsole installed(console);
  SetCommandTail(arguments + "\r");
  CommandRun run;
  try {
    RunDriver();
  } catch (const ProgramEnd& end) {
    run.status = end.status;
  }
  run.console = console.text();
  return run;
}

std::string ReportBytes(const std::string& error_line) {
  return "TEV v1.46 Copyright (c) the TEV developers\r\n\r\nTEV Error - " +
         error_line + "\r\n\r\n";
}

std::string BannerBytes() {
  return "\r\nTEV v1.46 - Copyright (c) the TEV developers\r\n\r\n";
}

}  // namespace tev::testing
