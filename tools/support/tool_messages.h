// What the example tools say on their command lines: the usage line, with
// --help, and the text of a DOS error code.
#ifndef TEV_TOOLS_SUPPORT_TOOL_MESSAGES_H_
#define TEV_TOOLS_SUPPORT_TOOL_MESSAGES_H_

#include <string_view>

namespace tev::tools {

// True when one of the arguments after the program name is "--help".
bool AsksForHelp(int argc, char** argv);

// Prints "usage: " + `usage` and a line end and returns the exit status:
// on standard output and 0 when it was asked for with --help, else on
// standard error and 1.
int Usage(std::string_view usage, bool asked);

// DOS's text for an error code that INT 21h returns in AX ("Path not found"
// for 3), or "Unknown error" for a code the host layer never returns.
std::string_view DosErrorText(int code);

}  // namespace tev::tools

#endif  // TEV_TOOLS_SUPPORT_TOOL_MESSAGES_H_
