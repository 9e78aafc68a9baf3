// What the tools say on their command lines: --help and --version, the
// usage line of a refused command line, and the text of a DOS error code.
#ifndef TEV_TOOLS_SUPPORT_TOOL_MESSAGES_H_
#define TEV_TOOLS_SUPPORT_TOOL_MESSAGES_H_

#include <optional>
#include <string>
#include <string_view>

namespace tev::tools {

// What a tool tells about itself.
struct ToolHelp {
  std::string_view name;   // "dosdir"
  std::string_view usage;  // "dosdir [PATTERN]", shown after "usage: "
  // What it does, and its operands and options other than --help and
  // --version: lines ended by a line end, the operands as "  NAME  text".
  std::string_view about;
  std::string_view operands;
};

// --help or --version among the arguments (--help first when both are):
// prints the help or the line "NAME (TEV) VERSION" on standard output and
// returns the exit status, 0, or 1 when standard output failed. Nothing
// when neither was asked for.
std::optional<int> AnswerHelpOrVersion(const ToolHelp& tool, int argc,
                                       const char* const* argv);

// True for an argument that is written as an option: a dash and at least
// one more character. "-" alone is a name (or standard input).
bool LooksLikeOption(std::string_view argument);

// Prints the usage line on standard error and returns the exit status of a
// refused command line, 1.
int Usage(const ToolHelp& tool);

// "NAME: unknown option ARGUMENT; see NAME --help" on standard error for an
// option the tool does not have; returns 1.
int UnknownOption(const ToolHelp& tool, std::string_view argument);

// The exit status for a command line that is not `min` to `max` operands
// and nothing else: the help or version asked for, the usage for a wrong
// count, or the unknown option for an operand written as one. Nothing when
// the tool may go on.
std::optional<int> AnswerOrRefuse(const ToolHelp& tool, int argc,
                                  const char* const* argv, int min, int max);

// `text` (a name or an argument from the user) as a message on standard
// error shows it: made safe when standard error is a terminal, as it is.
std::string ShownOnError(std::string_view text);

// DOS's text for an error code that INT 21h returns in AX ("Path not found"
// for 3), or "Unknown error" for a code the host layer never returns.
std::string_view DosErrorText(int code);

}  // namespace tev::tools

#endif  // TEV_TOOLS_SUPPORT_TOOL_MESSAGES_H_
