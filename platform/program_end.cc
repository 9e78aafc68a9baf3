// End of program.
#include "platform/program_end.h"

#include "platform/file_numbers.h"

namespace tev {

void EndOfProgram(int status) {
  CloseAllFiles();
  throw ProgramEnd{status};
}

}  // namespace tev
