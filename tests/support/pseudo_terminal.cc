// Pseudo-terminals for tests.
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "platform/clock.h"
#include "tests/support/run_process.h"

namespace tev::testing {
namespace {

// Reads what is there within `wait_ms`; false once the slave side is gone.
bool ReadSome(int fd, std::string& into, int wait_ms) {
  pollfd ready = {fd, POLLIN, 0};
  // A timeout or an interrupted poll counts as "still there": the callers check their own deadline
  // before they ask again.
  if (poll(&ready, 1, wait_ms) <= 0) return true;
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  // On Linux a read of the master fails with EIO once the last slave descriptor is closed, which
  // gives false here; only EINTR is worth another try.
  if (got <= 0) return got < 0 && errno == EINTR;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  // O_CLOEXEC keeps the master out of programs started later; a copy held there would keep the
  // terminal alive after CloseMaster.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("posix_openpt");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    throw std::runtime_error("ptsname");
  }
  slave_path_ = name;
}

PseudoTerminal::~PseudoTerminal() { CloseMaster(); }

// The -1 makes a second call do nothing, so a test may close the master early and the destructor
// can still call this.
void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PseudoTerminal::MakeOutputRaw() {
  // The mode belongs to the terminal and not to this descriptor, so it outlasts the close below
  // while the master stays open.
  int slave = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("open slave");
  termios mode;
  bool done = tcgetattr(slave, &mode) == 0;
  // With OPOST set, the usual newline translation would turn "a\n" into the three bytes "a\r\n" at
  // the master.
  mode.c_oflag &= ~OPOST;
  done = done && tcsetattr(slave, TCSANOW, &mode) == 0;
  close(slave);
  if (!done) throw std::runtime_error("tcsetattr");
}

// The search covers all the text so far, so a marker split between two reads is still found. The
// result may run past the marker, or lack it after a timeout or a closed slave, so callers must
// look for it themselves.
std::string PseudoTerminal::ReadUntil(std::string_view marker, int timeout_ms) {
  std::string text;
  const long long deadline = MonotonicMs() + timeout_ms;
  while (text.find(marker) == std::string::npos) {
    // The time left is worked out anew on each turn, so a slow trickle of output can't stretch the
    // limit: with 2000 ms and 1500 gone, the next poll waits at most 500.
    long long left = deadline - MonotonicMs();
    if (left <= 0 || !ReadSome(master_, text, static_cast<int>(left))) break;
  }
  return text;
}

std::string PseudoTerminal::ReadAll(int timeout_ms) {
  std::string text;
  const long long deadline = MonotonicMs() + timeout_ms;
  for (;;) {
    long long left = deadline - MonotonicMs();
    if (left <= 0 || !ReadSome(master_, text, static_cast<int>(left))) break;
  }
  return text;
}

int WaitForChild(pid_t pid, int timeout_ms, bool* timed_out) {
  const long long deadline = MonotonicMs() + timeout_ms;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (MonotonicMs() >= deadline) {
      // After SIGKILL a blocking wait collects the child, so no zombie is left and `status` holds
      // the signal.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (timed_out != nullptr) *timed_out = true;
      break;
    }
    SleepMs(10);
  }
  // An exit with 3 gives 3; a child killed by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TerminalResult RunInTerminal(
    PseudoTerminal& terminal, const std::string& program,
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env,
    std::string_view key_after, std::string_view key, int timeout_ms) {
  std::string path =
      program.find('/') == std::string::npos ? BuiltTool(program) : program;
  // argv holds pointers into `path` and `copies`, so neither may change or go away before the
  // exec.
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const long long started = MonotonicMs();
  // Opened before the fork, so the master never sees a slave side that is
  // not there yet and takes it for one that has gone.
  int slave = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("open slave");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid must come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    for (const auto& [name, value] : env) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // If the parent kept its slave open, the master would never see the end and ReadAll would run to
  // its timeout.
  close(slave);
  TerminalResult result;
  if (!key_after.empty()) {
    result.screen = terminal.ReadUntil(key_after, timeout_ms);
    if (result.screen.find(key_after) != std::string::npos) {
      if (write(terminal.master(), key.data(), key.size()) < 0) {
        throw std::runtime_error("write");
      }
    }
  }
  // All the steps share one budget: when the wait for the marker took 15000 of 20000 ms, ReadAll
  // gets 5000. At zero ReadAll reads nothing, and WaitForChild looks once before it kills.
  long long left = timeout_ms - (MonotonicMs() - started);
  // The screen is drained before the wait, since a child blocked on a full terminal could not
  // exit.
  result.screen += terminal.ReadAll(static_cast<int>(left > 0 ? left : 0));
  left = timeout_ms - (MonotonicMs() - started);
  result.status = WaitForChild(pid, static_cast<int>(left > 0 ? left : 0),
                               &result.timed_out);
  return result;
}

TerminalStandardError::TerminalStandardError() {
  terminal_.MakeOutputRaw();
  const int slave =
      open(terminal_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("open the terminal's slave");
  std::fflush(stderr);
  // The saved copy closes on exec, while the dup2 below leaves descriptor 2 open across it, so
  // child programs write to the terminal too.
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  dup2(slave, STDERR_FILENO);
  close(slave);
}

TerminalStandardError::~TerminalStandardError() { Take(); }

std::string TerminalStandardError::Take() {
  // A negative saved_ means the standard error is already back, so a second Take, or the
  // destructor after one, gives nothing.
  if (saved_ < 0) return {};
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  // The dup2 above dropped this process's last slave descriptor, so the read ends early unless a
  // child still holds one; then it runs the full 2000 ms.
  return terminal_.ReadAll(2000);
}

}  // namespace tev::testing
