// The program driver: trap, start-up check, parse, apply, end.
#ifndef TEV_COMMAND_DRIVER_H_
#define TEV_COMMAND_DRIVER_H_

namespace tev {

// Runs the printer-options command on the command tail set for this run.
// Never returns: the run ends by throwing ProgramEnd with its exit status.
[[noreturn]] void RunDriver();

}  // namespace tev

#endif  // TEV_COMMAND_DRIVER_H_
