// The tev executable: rebuilds the command tail and runs the driver.
#include "command/driver.h"
#include "platform/console/command_tail.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/program_end.h"
#include "platform/standard_files.h"

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  // A reader that goes away (a closed pipe on standard output or on a port)
  // must end in an error report with its code, not in a signal.
  tev::IgnoreBrokenPipe();
  // So does a file port or a redirected output that reaches the file size
  // limit.
  tev::IgnoreFileSizeSignal();
  tev::EndProcessAtProgramEnd();
  tev::SetCommandTail(tev::CommandTailFromArguments(argc, argv));
  try {
    tev::RunDriver(tev::RequestFromArguments(argc, argv));
  } catch (const tev::ProgramEnd& end) {
    return end.status;
  }
}
