// The built tev run as a user runs it, with its ports backed by files:
// console bytes with standard output redirected, bytes on the wire, exit
// statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/command_run.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev::testing {
namespace {

TEST(TevConsole, SendsTheCommandsAndPrintsTheBanner) {
  struct Case {
    std::vector<std::string> args;
    std::string port_file;
    std::string bytes;
  } cases[] = {
      {{"/RESET", "/LANDSCAPE", "/CPI:17"},
       "LPT1",
       "\x1b"
       "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n"},
      {{"/port:lpt2", "/cpi:10", "/draft"},
       "LPT2",
       "\x1b(s10H\b\r\n\r\n\x1b(s1Q\b\r\n\r\n"},
      {{"/PORT:LPT1", "/LQ"}, "LPT1", "\x1b(s2Q\b\r\n\r\n"},
      {{"/TEST", "/FF", "/FEED:ENVELOPE", "/PORTRAIT", "/PORT:COM1"},
       "COM1",
       "\x1b&l0O\r\x1b&l3H\r\f\r\x1bz\r"},
      // The tail is rebuilt from the arguments; every run of blanks
      // separates two switches.
      {{"/RESET  /FEED:TRAY /FF"},
       "LPT1",
       "\x1b"
       "E\r\n\x1b&l1H\r\n\f\r\n"},
      {{}, "LPT1", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProcessResult result = RunTev(dir, c.args);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0) << c.args.size();
    EXPECT_EQ(result.out, BannerBytes());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File(c.port_file)), c.bytes);
  }
}

TEST(TevConsole, FileBackedPortIsAppendedTo) {
  TempDir dir;
  WriteFileBytes(dir.File("LPT1"), "kept");
  ASSERT_EQ(RunTev(dir, {"/RESET"}).status, 0);
  ASSERT_EQ(RunTev(dir, {"/FF"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("LPT1")),
            "kept\x1b"
            "E\r\n\f\r\n");
}

TEST(TevConsole, HelpScreen) {
  TempDir dir;
  ProcessResult result = RunTev(dir, {"/?", "/CPI:12"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, HelpScreenBytes());
  // The port is never opened.
  EXPECT_FALSE(std::filesystem::exists(dir.File("LPT1")));
}

TEST(TevConsole, RefusalsReportAndExitWithTheirCode) {
  const std::string port_hint =
      "tev: /PORT takes LPT1, LPT2, LPT3, COM1, COM2, COM3 or COM4, as in "
      "/PORT:LPT2\n";
  const std::string cpi_hint = "tev: /CPI takes 10, 17 or 20, as in /CPI:17\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error_line;
    std::string hint;  // standard error
  } cases[] = {
      {{"/BOGUS"}, 101, "Unknown command switch: /BOGUS", ""},
      {{"/reset", "hello"},
       101,
       "Unknown command switch: HELLO",
       "tev: switches begin with a slash; tev /? lists them\n"},
      {{"/RESET\t/TEST"}, 101, "Unknown command switch: /RESET\t/TEST", ""},
      {{"/PORT:LPT2:X"}, 103, "Illegal port specified: LPT2:X", port_hint},
      {{"/PORT"}, 103, "Illegal port specified: ", port_hint},
      {{"/CPI:16"}, 104, "Illegal CPI setting: 16 cpi", cpi_hint},
      {{"/CPI:"}, 104, "Illegal CPI setting:  cpi", cpi_hint},
      {{"/FEED:DRAWER"},
       105,
       "Illegal paper source: DRAWER",
       "tev: /FEED takes TRAY or ENVELOPE, as in /FEED:TRAY\n"},
      {std::vector<std::string>(12, "/FF"), 9, "Unknown program error: # 9.",
       "tev: at most 11 switches are taken\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProcessResult result = RunTev(dir, c.args);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status) << c.error_line;
    // Redirected: no clear sequence, only the four lines.
    EXPECT_EQ(result.out, ReportBytes(c.error_line));
    EXPECT_EQ(result.err, c.hint);
    EXPECT_FALSE(std::filesystem::exists(dir.File("LPT1")));
  }
}

TEST(TevConsole, HostileCommandLinesEndInAReport) {
  // The tail ends at the CR (0D), so the bytes after it go in a second
  // value of their own; a blank would start a bare word.
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  std::string after_cr;
  for (int b = 14; b < 256; ++b) {
    if (b != ' ') after_cr += static_cast<char>(b);
  }
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"/FF:" + every_byte}, 0},
      {{"/FF:" + after_cr}, 0},
      {{"/" + every_byte}, 101},
      {{std::string(64 * 1024, 'x')}, 101},
      {{"/CPI:" + std::string(64 * 1024, ':')}, 104},
      {std::vector<std::string>(500, "/TEST"), 9},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProcessResult result = RunTev(dir, c.args);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status);
  }
}

struct TerminalRun {
  int status = -1;
  bool timed_out = false;
  std::string screen;  // every byte tev wrote to the terminal
};

// Runs tev with standard output (and error) on a pseudo-terminal in raw
// mode, so the bytes arrive as written; standard input is /dev/null, so no
// key is ever awaited. Bounded by `timeout_ms`.
TerminalRun RunTevOnTerminal(const TempDir& dir,
                             const std::vector<std::string>& args,
                             int timeout_ms = 10000) {
  TerminalRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const std::string slave_name = ptsname(master);
  const std::string tool = BuiltTool("tev");
  const std::string lpt1 = "TEV_LPT1=" + dir.File("LPT1");
  pid_t pid = fork();
  if (pid == 0) {
    int slave = open(slave_name.c_str(), O_RDWR);
    int null_input = open("/dev/null", O_RDONLY);
    if (slave < 0 || null_input < 0) _exit(126);
    termios mode;
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    dup2(null_input, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    putenv(const_cast<char*>(lpt1.c_str()));
    std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  const long long started = MonotonicMs();
  int wait_status = 0;
  bool exited = false;
  while (true) {
    pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN)) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        run.screen.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
    }
    // Read until the child is gone and nothing more is queued.
    if (exited) break;
    if (waitpid(pid, &wait_status, WNOHANG) == pid) {
      exited = true;
      continue;
    }
    if (MonotonicMs() - started > timeout_ms) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      break;
    }
  }
  close(master);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  return run;
}

TEST(TevConsole, ReportOnATerminalClearsTheScreenFirst) {
  TempDir dir;
  TerminalRun run = RunTevOnTerminal(dir, {"/FEED:DRAWER"});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 105);
  // Standard error is the terminal too: the hint stays below the report.
  EXPECT_EQ(run.screen,
            "\x1b[H\x1b[2J" + ReportBytes("Illegal paper source: DRAWER") +
                "tev: /FEED takes TRAY or ENVELOPE, as in /FEED:TRAY\n");

  // The banner and the help are printed where the cursor stands.
  run = RunTevOnTerminal(dir, {"/FF"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, BannerBytes());
}

}  // namespace
}  // namespace tev::testing
