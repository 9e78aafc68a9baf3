// The help screen and the version line, each followed by the end of the
// run.
#ifndef TEV_COMMAND_HELP_H_
#define TEV_COMMAND_HELP_H_

namespace tev {

// Prints the help screen where the cursor stands: the banner line, the
// usage lines and one line for each switch of the switch table. Then ends
// the program through EndProgram.
[[noreturn]] void ShowHelp();

// Prints the banner line, the program's name, version and notice, and ends
// the program through EndProgram.
[[noreturn]] void ShowVersion();

}  // namespace tev

#endif  // TEV_COMMAND_HELP_H_
