// The program driver: trap, start-up check, parse, apply, end.
#ifndef TEV_COMMAND_DRIVER_H_
#define TEV_COMMAND_DRIVER_H_

#include "command/host_request.h"

namespace tev {

// Runs the printer-options command on the command tail set for this run,
// or shows the help screen or the version line for the host's --help and
// --version, under the same error trap. Never returns: the run ends by
// throwing ProgramEnd with its exit status.
[[noreturn]] void RunDriver(RunRequest request = RunRequest::kCommand);

}  // namespace tev

#endif  // TEV_COMMAND_DRIVER_H_
