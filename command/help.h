// The help screen: the usage summary, then the end of the run.
#ifndef TEV_COMMAND_HELP_H_
#define TEV_COMMAND_HELP_H_

namespace tev {

// Prints the 18 help lines where the cursor stands and ends the program
// through EndProgram.
[[noreturn]] void ShowHelp();

}  // namespace tev

#endif  // TEV_COMMAND_HELP_H_
