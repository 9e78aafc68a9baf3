// Running built programs for end-to-end tests.
#include "tests/support/run_process.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "platform/clock.h"
#include "platform/linux/ports/child_process.h"

namespace tev::testing {

std::string BuiltTool(const std::string& name) {
  return std::string(TEV_BIN_DIR) + "/" + name;
}

ChildSpec ProcessSpec(const std::string& program,
                      const std::vector<std::string>& args,
                      const ProcessOptions& options) {
  ChildSpec setup;
  setup.argv.push_back(
      program.find('/') == std::string::npos ? BuiltTool(program) : program);
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  // The test's own environment, less unset_env, with env set over it.
  auto replaced = [&](std::string_view variable) {
    const std::string_view name = variable.substr(0, variable.find('='));
    for (const auto& unset : options.unset_env) {
      if (name == unset) return true;
    }
    for (const auto& [set, value] : options.env) {
      if (name == set) return true;
    }
    return false;
  };
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!replaced(*variable)) setup.env.emplace_back(*variable);
  }
  for (const auto& [name, value] : options.env) {
    setup.env.push_back(name + "=" + value);
  }
  setup.input = options.input;
  setup.null_input = options.null_input;
  setup.closed = options.closed;
  setup.directory = options.directory;
  return setup;
}

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult result;
  ChildProcess child;
  if (child.Spawn(ProcessSpec(program, args, options)) != 0) {
    // What a shell reports: 126 for a working directory it cannot enter,
    // 127 for a program it cannot run.
    result.status = !options.directory.empty() &&
                            !std::filesystem::is_directory(options.directory)
                        ? 126
                        : 127;
    return result;
  }
  const long long deadline = MonotonicMs() + options.timeout_ms;
  if (child.Pump(deadline) == ChildProcess::Pumped::kLate) {
    result.timed_out = true;
    child.Signal(SIGKILL);
  }
  // Its outputs are closed; a child that keeps running without them is
  // bounded by the same deadline.
  std::optional<int> status = child.Reap(deadline);
  if (!status) {
    result.timed_out = true;
    child.Signal(SIGKILL);
    status = child.Reap(MonotonicMs() + 10000);
  }
  const int wait_status = status.value_or(0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  result.peak_kib = child.peak_kib();
  result.out = child.out();
  result.err = child.err();
  return result;
}

TempDir::TempDir() {
  // The name fits 8.3 as it stands, so the directory's DOS name is itself:
  // a name that needed an alias could have it changed by the other tests'
  // directories coming and going beside it while a test runs.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tvXXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore write permission first, so read-only test files go too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator();
       it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace tev::testing
