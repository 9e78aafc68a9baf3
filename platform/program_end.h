// The end of the program: close every file, then leave with an exit status.
#ifndef TEV_PLATFORM_PROGRAM_END_H_
#define TEV_PLATFORM_PROGRAM_END_H_

namespace tev {

// Thrown by EndOfProgram (unless the process ends there) and caught by
// whoever runs the program, which ends the run with `status`; the unwinding
// releases whatever the run still holds.
struct ProgramEnd {
  int status;
};

// Closes all files (which may raise, as a serial port drains), then ends the
// run with `status`. Never returns.
[[noreturn]] void EndOfProgram(int status);

// Makes EndOfProgram end the process itself (exit with `status`) instead of
// throwing ProgramEnd. For an executable, whose run ends there anyway: the
// unwinding to main only to return would cost a normal run more than the
// rest of its work. In-process tests leave it off and catch ProgramEnd.
void EndProcessAtProgramEnd();

}  // namespace tev

#endif  // TEV_PLATFORM_PROGRAM_END_H_
