// Runs a built program as a user would and collects what it did.
#ifndef TEV_TESTS_SUPPORT_RUN_PROCESS_H_
#define TEV_TESTS_SUPPORT_RUN_PROCESS_H_

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/ports/child_process.h"

namespace tev::testing {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number
  bool timed_out = false;
  std::string out;  // standard output
  std::string err;  // standard error
  // The peak resident memory of the program and of the children it
  // waited for, in KiB.
  long peak_kib = 0;
};

struct ProcessOptions {
  // Set in (or replacing in) the test's own environment, after the
  // variables of unset_env are removed.
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset_env;
  std::string input;        // standard input (a pipe); ignored when null_input
  bool null_input = false;  // standard input from /dev/null
  std::string directory;    // working directory, or the test's own
  std::vector<int> closed;  // of descriptors 0, 1, 2: closed in the program
  int timeout_ms = 20000;
};

// `program` is a path or a tool name in the build's bin directory.
ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// How RunProcess starts `program`, for a test that runs it alongside.
ChildSpec ProcessSpec(const std::string& program,
                      const std::vector<std::string>& args,
                      const ProcessOptions& options = {});

// The path of a built tool: TEV_BIN_DIR "/" name.
std::string BuiltTool(const std::string& name);

// A scoped temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_RUN_PROCESS_H_
