// Running the built tev for end-to-end tests.
#include "tests/support/tev_process.h"

#include <filesystem>

namespace tev::testing {

ProcessOptions PortOptions(
    std::vector<std::pair<std::string, std::string>> env) {
  ProcessOptions options;
  for (const char* port : kTevPorts) {
    options.unset_env.push_back(std::string("TEV_") + port);
  }
  // The names just listed for removal may return here: removal comes first, so a value given in
  // `env` survives.
  options.env = std::move(env);
  options.null_input = true;
  return options;
}

ProcessResult RunTev(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::pair<std::string, std::string>> env;
  for (const char* port : kTevPorts) {
    // TEV_LPT1, for example, names the file LPT1 in `dir`.
    env.emplace_back(std::string("TEV_") + port, dir.File(port));
  }
  ProcessOptions options = PortOptions(std::move(env));
  options.timeout_ms = 10000;
  return RunProcess("tev", args, options);
}

// RunTev names these paths but creates no file, so an existing one shows that a port was opened
// for output.
std::vector<std::string> PortFilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const char* port : kTevPorts) {
    if (std::filesystem::exists(dir.File(port))) names.emplace_back(port);
  }
  return names;
}

}  // namespace tev::testing
