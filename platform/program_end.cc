// End of program.
#include "platform/program_end.h"

#include <cstdlib>

#include "platform/file_numbers.h"

namespace tev {
namespace {
bool& EndsProcess() {
  static bool ends = false;
  return ends;
}
}  // namespace

void EndOfProgram(int status) {
  CloseAllFiles();
  if (EndsProcess()) std::exit(status);
  throw ProgramEnd{status};
}

void EndProcessAtProgramEnd() { EndsProcess() = true; }

}  // namespace tev
