// The untrapped-error report: its exact line, and the key wait that only a
// person at a terminal gets.
#include "platform/console/untrapped_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <functional>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/program_end.h"
#include "tests/support/pseudo_terminal.h"

namespace tev {
namespace {

using testing::PseudoTerminal;

// Turns the ProgramEnd exception that ends a report into a plain status, so a test can make the
// call and carry on; -1 means the call came back without throwing. The first test reports into a
// capturing console within the test process. The others fork a child onto a pseudo terminal and
// check both the text that reaches the master side and the child's exit status. There the parent
// reads the screen first and collects the child afterwards.
int ReportStatus(int code) {
  try {
    ReportUntrappedError(code);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return -1;
}

TEST(UntrappedError, ReportLineAndExitStatusFollowTheCode) {
  const struct {
    int code;
    std::string_view message;
  } cases[] = {
      {24, "Device timeout"},        {25, "Device fault"},
      {27, "Out of paper"},          {57, "Device I/O error"},
      {64, "Bad file name"},         {68, "Device unavailable"},
      {9, "Subscript out of range"}, {52, "Bad file number"},
      {103, "Unprintable error"},    {1, "Unprintable error"},
  };
  for (const auto& c : cases) {
    CaptureConsole console;
    ScopedConsole installed(console);
    EXPECT_EQ(ReportStatus(c.code), c.code);
    EXPECT_EQ(console.text(), "\r\n" + std::string(c.message) +
                                  " in module TEV      at address "
                                  "0000:0000\r\n");
  }
}

// Runs `body` in a child whose standard input and output are the slave of
// `terminal`, its controlling terminal; the child's exit status is what
// `body` returns.
pid_t RunOnTerminal(PseudoTerminal& terminal, std::function<int()> body) {
  // Opened before the fork so that a failure comes back as -1, which the callers' ASSERT_GT
  // catches. O_NOCTTY keeps the terminal from becoming the test process's own controlling
  // terminal.
  int slave = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The order matters: TIOCSCTTY succeeds only for a session leader that has no controlling
    // terminal yet, which is what setsid makes of the child.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process, so its pending output is not written twice.
    _exit(body());
  }
  // While the parent held this descriptor, the master would see no hang-up when the child ends.
  close(slave);
  return pid;
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(UntrappedError, OnATerminalWaitsForAKeyAndRestoresTheTerminal) {
  PseudoTerminal terminal;
  terminal.MakeOutputRaw();
  // An expectation failing in the child would not reach the parent's results, so a changed mode
  // travels as an exit status distinct from the expected 57.
  constexpr int kModeChanged = 99;
  pid_t pid = RunOnTerminal(terminal, [] {
    termios before, after;
    tcgetattr(STDIN_FILENO, &before);
    int status = ReportStatus(57);
    tcgetattr(STDIN_FILENO, &after);
    return SameMode(before, after) ? status : kModeChanged;
  });
  ASSERT_GT(pid, 0);
  const std::string prompt = "Hit any key to return to system";
  std::string screen = terminal.ReadUntil(prompt, 10000);
  ASSERT_NE(screen.find(prompt), std::string::npos) << screen;
  // Still waiting: the prompt alone does not end the run.
  SleepMs(100);
  bool timed_out = false;
  // One byte without a line end: a wait left in canonical mode would not see it.
  ASSERT_EQ(write(terminal.master(), "k", 1), 1);
  screen += terminal.ReadAll(10000);
  EXPECT_EQ(testing::WaitForChild(pid, 10000, &timed_out), 57);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(screen,
            "\r\nDevice I/O error in module TEV      at address 0000:0000\r\n"
            "Hit any key to return to system\r\n");
}

TEST(UntrappedError, RedirectedInputGetsNoPrompt) {
  // Output on a terminal but input from elsewhere: nobody can press a key.
  PseudoTerminal terminal;
  terminal.MakeOutputRaw();
  pid_t pid = RunOnTerminal(terminal, [] {
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, STDIN_FILENO);
    return ReportStatus(24);
  });
  ASSERT_GT(pid, 0);
  std::string screen = terminal.ReadAll(10000);
  EXPECT_EQ(testing::WaitForChild(pid, 10000), 24);
  EXPECT_EQ(screen,
            "\r\nDevice timeout in module TEV      at address 0000:0000\r\n");
}

TEST(StdoutConsole, ClearsOnlyATerminal) {
  PseudoTerminal terminal;
  terminal.MakeOutputRaw();
  pid_t pid = RunOnTerminal(terminal, [] {
    ClearScreen();
    PrintLine({"A"});
    return 0;
  });
  ASSERT_GT(pid, 0);
  std::string screen = terminal.ReadAll(10000);
  EXPECT_EQ(testing::WaitForChild(pid, 10000), 0);
  EXPECT_EQ(screen, std::string(CaptureConsole::kClear) + "A\r\n");
}

}  // namespace
}  // namespace tev
