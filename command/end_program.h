// The end of a run that went well, shared by the driver and the help screen.
#ifndef TEV_COMMAND_END_PROGRAM_H_
#define TEV_COMMAND_END_PROGRAM_H_

namespace tev {

// Closes every open file and ends a run that went well (exit status 0).
[[noreturn]] void EndProgram();

}  // namespace tev

#endif  // TEV_COMMAND_END_PROGRAM_H_
