// Pseudo-terminals for tests: a serial port stand-in, and a terminal a
// program runs on as a person would see it.
#ifndef TEV_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
#define TEV_TESTS_SUPPORT_PSEUDO_TERMINAL_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tev::testing {

// One pseudo-terminal pair; the master side stays with the test.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }
  // Closes the master side: the slave's writes then fail.
  void CloseMaster();
  // Turns off output processing on the slave, so the master reads the exact
  // bytes the program wrote.
  void MakeOutputRaw();

  // Reads the master until `marker` has been seen, the slave side is gone
  // or `timeout_ms` passed; returns everything read.
  std::string ReadUntil(std::string_view marker, int timeout_ms);
  // Reads the master until the slave side is gone or `timeout_ms` passed.
  std::string ReadAll(int timeout_ms);

 private:
  int master_ = -1;
  std::string slave_path_;
};

// While it lives, this process's standard error is a pseudo-terminal's
// slave, its output untranslated; Take gives what was written there.
class TerminalStandardError {
 public:
  TerminalStandardError();
  ~TerminalStandardError();
  TerminalStandardError(const TerminalStandardError&) = delete;
  TerminalStandardError& operator=(const TerminalStandardError&) = delete;
  // Puts the standard error back and reads what the terminal got.
  std::string Take();

 private:
  PseudoTerminal terminal_;
  int saved_ = -1;
};

struct TerminalResult {
  int status = -1;  // exit status, or 128 + signal number
  bool timed_out = false;
  std::string screen;  // what the program wrote to the terminal
};

// Runs `program` (a path or a tool in the bin directory) with standard
// input, output and error on `terminal`'s slave as its controlling terminal,
// with `env` set. When `key_after` is not empty, `key` is typed once that
// text has appeared. Bounded by `timeout_ms`.
TerminalResult RunInTerminal(
    PseudoTerminal& terminal, const std::string& program,
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env,
    std::string_view key_after = {}, std::string_view key = {},
    int timeout_ms = 20000);

// Waits for `pid` at most `timeout_ms`, killing it after that; returns the
// exit status (128 + signal number for a signal), and sets `timed_out`.
int WaitForChild(pid_t pid, int timeout_ms, bool* timed_out = nullptr);

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
