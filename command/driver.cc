// The program driver. (First cut: ends at once.)
#include "command/driver.h"

#include "platform/program_end.h"

namespace tev {

void RunDriver() { EndOfProgram(0); }

}  // namespace tev
