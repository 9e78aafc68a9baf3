// The tools' help, version and usage lines, and DOS error texts.
#include "tools/support/tool_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal_text.h"

namespace tev::tools {
namespace {

// Answers help and version requests and turns away command lines that do not fit a tool. An empty
// optional means that the tool may go on; a value is the status to exit with. AnswerOrRefuse looks
// for --help and --version first, then checks the operand count, then the form of each operand.
// Answers go to standard output, refusals to standard error with status 1.
bool IsArgument(int argc, const char* const* argv, std::string_view wanted) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == wanted) return true;
  }
  return false;
}

// Writes `text` on standard output; a failed write is said on standard
// error and ends with status 1.
int PrintAndEnd(const ToolHelp& tool, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // fwrite may only fill the buffer, so the flush brings out a late failure such as a full disk;
  // ferror also catches one from an earlier write.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  // Saved first, since fprintf may change errno.
  const int error = errno;
  std::fprintf(stderr, "%.*s: standard output: %s\n",
               static_cast<int>(tool.name.size()), tool.name.data(),
               std::strerror(error));
  return 1;
}

std::string HelpText(const ToolHelp& tool) {
  std::string text = "usage: ";
  text.append(tool.usage).append("\n");
  text.append(tool.about).append("\n");
  text.append(tool.operands);
  text.append("  --help     show this help and end\n");
  text.append("  --version  show the version and end\n\n");
  text.append("See man ").append(tool.name).append(" for the details.\n");
  return text;
}

}  // namespace

std::optional<int> AnswerHelpOrVersion(const ToolHelp& tool, int argc,
                                       const char* const* argv) {
  if (IsArgument(argc, argv, "--help")) {
    return PrintAndEnd(tool, HelpText(tool));
  }
  if (IsArgument(argc, argv, "--version")) {
    std::string line(tool.name);
    // The literals are joined at compile time, so TEV_VERSION must be a string literal itself.
    line.append(" (TEV) " TEV_VERSION "\n");
    return PrintAndEnd(tool, line);
  }
  return std::nullopt;
}

bool LooksLikeOption(std::string_view argument) {
  // The size test comes first because front() needs a non-empty view. "--" and "-5" both count as
  // options.
  return argument.size() > 1 && argument.front() == '-';
}

std::optional<int> AnswerOrRefuse(const ToolHelp& tool, int argc,
                                  const char* const* argv, int min, int max) {
  // Runs before the count, so that a lone --help is answered even when min is 2.
  if (const auto status = AnswerHelpOrVersion(tool, argc, argv)) {
    return status;
  }
  // An argc of 0 would otherwise count as -1 operands.
  const int operands = std::max(argc - 1, 0);
  // The count wins over the form: with max 1, "-x a" gets the usage line, not the unknown option.
  if (operands < min || operands > max) return Usage(tool);
  for (int i = 1; i < argc; ++i) {
    if (LooksLikeOption(argv[i])) return UnknownOption(tool, argv[i]);
  }
  return std::nullopt;
}

int Usage(const ToolHelp& tool) {
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(tool.usage.size()),
               tool.usage.data());
  return 1;
}

int UnknownOption(const ToolHelp& tool, std::string_view argument) {
  const int name_size = static_cast<int>(tool.name.size());
  const std::string shown = ShownOnError(argument);
  std::fprintf(stderr, "%.*s: unknown option %s; see %.*s --help\n", name_size,
               tool.name.data(), shown.c_str(), name_size, tool.name.data());
  return 1;
}

std::string ShownOnError(std::string_view text) {
  // Standard error is descriptor 2 wherever the C library runs.
  constexpr int kStandardErrorDescriptor = 2;
  return TextForDescriptor(kStandardErrorDescriptor, text);
}

// The views point to string literals, so they stay valid after the return.
std::string_view DosErrorText(int code) {
  switch (code) {
    case 0x01:
      return "Invalid function";
    case 0x02:
      return "File not found";
    case 0x03:
      return "Path not found";
    case 0x04:
      return "Too many open files";
    case 0x05:
      return "Access denied";
    case 0x06:
      return "Invalid handle";
    case 0x0F:
      return "Invalid drive";
    case 0x12:
      return "No more files";
    default:
      return "Unknown error";
  }
}

}  // namespace tev::tools
