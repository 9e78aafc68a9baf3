// The end of a run that went well.
#include "command/end_program.h"

#include "platform/program_end.h"

namespace tev {

void EndProgram() { EndOfProgram(0); }

}  // namespace tev
