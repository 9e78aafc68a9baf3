// The end of the program: close every file, then leave with an exit status.
#ifndef TEV_PLATFORM_PROGRAM_END_H_
#define TEV_PLATFORM_PROGRAM_END_H_

namespace tev {

// Thrown by EndOfProgram and caught by main, which returns `status`; the
// unwinding releases whatever the run still holds.
struct ProgramEnd {
  int status;
};

// Closes all files (which may raise, as a serial port drains), then ends the
// run with `status`. Never returns.
[[noreturn]] void EndOfProgram(int status);

}  // namespace tev

#endif  // TEV_PLATFORM_PROGRAM_END_H_
