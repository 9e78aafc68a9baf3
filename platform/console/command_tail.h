// The command tail: what was typed after the program name, ended by CR.
#ifndef TEV_PLATFORM_CONSOLE_COMMAND_TAIL_H_
#define TEV_PLATFORM_CONSOLE_COMMAND_TAIL_H_

#include <string>
#include <string_view>

namespace tev {

// Rebuilds the tail from the host's argument vector: the arguments after the
// program name joined by single blanks, then one carriage return.
std::string CommandTailFromArguments(int argc, const char* const* argv);

// Sets the tail for this run (main does it once; tests do it per case). The
// text is kept as given and should end with a carriage return.
void SetCommandTail(std::string tail);

// The tail as DOS hands it over: characters up to and including a CR.
std::string_view CommandTail();

}  // namespace tev

#endif  // TEV_PLATFORM_CONSOLE_COMMAND_TAIL_H_
