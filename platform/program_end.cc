// End of program.
#include "platform/program_end.h"

#include "platform/file_numbers.h"
#include "platform/host.h"

namespace tev {
namespace {
bool& EndsProcess() {
  static bool ends = false;
  return ends;
}
}  // namespace

void EndOfProgram(int status) {
  // Closing comes first: an error raised there leaves this function before the process ends or
  // ProgramEnd carries the status out.
  CloseAllFiles();
  if (EndsProcess()) EndProcess(status);
  throw ProgramEnd{status};
}

void EndProcessAtProgramEnd() { EndsProcess() = true; }

}  // namespace tev
