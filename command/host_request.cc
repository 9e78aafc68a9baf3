// The host's --help and --version.
#include "command/host_request.h"

#include <string_view>

namespace tev {

RunRequest RequestFromArguments(int argc, const char* const* argv) {
  if (argc != 2) return RunRequest::kCommand;
  // Exact and case-sensitive, as host options are: --HELP stays a mistyped
  // switch with its report and hint.
  const std::string_view argument = argv[1];
  if (argument == "--help") return RunRequest::kHelp;
  if (argument == "--version") return RunRequest::kVersion;
  return RunRequest::kCommand;
}

}  // namespace tev
