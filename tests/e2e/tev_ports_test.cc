// tev as a user runs it, on each kind of host port: the bytes on the wire,
// the exit statuses of port failures and the note on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/support/fifo_reader.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using testing::PortOptions;
using testing::ProcessResult;
using testing::PseudoTerminal;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::TempDir;

TEST(TevPorts, RegularFileGetsTheChannelsBytes) {
  const struct {
    std::vector<std::string> args;
    std::string variable;
    std::string bytes;
  } cases[] = {
      {{"/RESET", "/LANDSCAPE", "/CPI:17"},
       "TEV_LPT1",
       "\x1b"
       "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n"},
      {{"/PORT:LPT1", "/CPI:10", "/DRAFT"},
       "TEV_LPT1",
       "\x1b(s10H\b\r\n\r\n\x1b(s1Q\b\r\n\r\n"},
      {{"/PORT:LPT3", "/LQ", "/FEED:ENVELOPE"},
       "TEV_LPT3",
       "\x1b(s2Q\b\r\n\r\n\x1b&l3H\r\n"},
      {{"/PORT:COM1", "/RESET", "/CPI:20", "/FF"},
       "TEV_COM1",
       "\x1b"
       "E\r\x1b(s20H\b\r\r\x0c\r"},
      {{"/PORT:COM4", "/PORTRAIT", "/TEST"}, "TEV_COM4", "\x1b&l0O\r\x1bz\r"},
      {{}, "TEV_LPT1", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("printer.prn");
    ProcessResult run =
        RunProcess("tev", c.args, PortOptions({{c.variable, path}}));
    SCOPED_TRACE(c.variable + " " + (c.args.empty() ? "" : c.args[0]));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
  }
}

TEST(TevPorts, RegularFileKeepsEveryRunsBytes) {
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  testing::WriteFileBytes(path, "old");
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(
        RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", path}})).status,
        0);
  }
  EXPECT_EQ(ReadFileBytes(path), "old\x0c\r\n\x0c\r\n");
}

TEST(TevPorts, FifoWithReaderGetsExactBytes) {
  TempDir dir;
  const std::string path = dir.File("printer");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  testing::FifoReader reader(path, /*read=*/true, /*timeout_ms=*/20000);
  ASSERT_TRUE(reader.is_open());
  ProcessResult run = RunProcess("tev", {"/PORT:LPT2", "/RESET", "/FEED:TRAY"},
                                 PortOptions({{"TEV_LPT2", path}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(reader.Bytes(),
            "\x1b"
            "E\r\n\x1b&l1H\r\n");
}

TEST(TevPorts, PseudoTerminalAsCom1GetsCrLineEndsAt300Baud) {
  PseudoTerminal terminal;
  // Held open, so the slave side keeps the settings tev leaves on it.
  int slave = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ProcessResult run =
      RunProcess("tev", {"/PORT:COM1", "/RESET", "/CPI:10"},
                 PortOptions({{"TEV_COM1", terminal.slave_path()}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  termios line;
  ASSERT_EQ(tcgetattr(slave, &line), 0);
  close(slave);
  EXPECT_EQ(terminal.ReadAll(2000),
            "\x1b"
            "E\r\x1b(s10H\b\r\r");
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B300));
  EXPECT_FALSE(line.c_cflag & CSTOPB);
  EXPECT_FALSE(line.c_oflag & OPOST);
}

TEST(TevPorts, PortFailuresEndWithTheirCodeAndOneNoteLine) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::pair<std::string, std::string> env;
    int status;
    std::string report_line;
    std::string note;
  } cases[] = {
      {{"/RESET"},
       {"TEV_LPT1", "/dev/full"},
       57,
       "TEV Error - Printer error: offline or disconnected.\r\n",
       "tev: /dev/full: No space left on device\n"},
      {{"/PORT:LPT2", "/RESET"},
       {"TEV_LPT2", "/dev/full"},
       68,
       "TEV Error - Device unavailable: LPT2\r\n",
       "tev: /dev/full: No space left on device\n"},
      {{"/PORT:COM2", "/RESET"},
       {"TEV_COM2", "/dev/full"},
       57,
       "TEV Error - Printer error: offline or disconnected.COM2\r\n",
       "tev: /dev/full: No space left on device\n"},
      {{"/RESET"},
       {"TEV_LPT1", fifo},
       68,
       "TEV Error - Device unavailable: \r\n",
       "tev: " + fifo +
           ": No such device or address; no program is reading "
           "it\n"},
      {{"/PORT:LPT3"},
       {"TEV_LPT3", dir.File("no/such/dir")},
       68,
       "TEV Error - Device unavailable: LPT3\r\n",
       "tev: " + dir.File("no/such/dir") + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.first + "=" + c.env.second);
    ProcessResult run = RunProcess("tev", c.args, PortOptions({c.env}));
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.report_line), std::string::npos) << run.out;
    EXPECT_EQ(run.err, c.note);
  }
}

TEST(TevPorts, MissingDefaultDeviceIs68AndTheNoteNamesTheVariable) {
  if (access("/dev/ttyS3", F_OK) == 0) GTEST_SKIP() << "/dev/ttyS3 exists";
  ProcessResult run = RunProcess("tev", {"/PORT:COM4"}, PortOptions({}));
  EXPECT_EQ(run.status, 68);
  EXPECT_NE(run.out.find("TEV Error - Device unavailable: COM4\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "tev: /dev/ttyS3: No such file or directory; set TEV_COM4 to the "
            "printer's device, a file or socket://HOST[:PORT]\n");
}

TEST(TevPorts, ReportClearsTheScreenOnlyOnATerminal) {
  PseudoTerminal terminal;
  terminal.MakeOutputRaw();
  testing::TerminalResult on_terminal =
      RunInTerminal(terminal, "tev", {"/FEED:X"}, {});
  EXPECT_EQ(on_terminal.status, 105);
  EXPECT_EQ(on_terminal.screen.rfind("\x1b[H\x1b[2J", 0), 0u)
      << on_terminal.screen;
  EXPECT_NE(on_terminal.screen.find("TEV Error - Illegal paper source: X"),
            std::string::npos);

  ProcessResult redirected = RunProcess("tev", {"/FEED:X"}, PortOptions({}));
  EXPECT_EQ(redirected.status, 105);
  EXPECT_EQ(redirected.out.rfind("TEV v1.46 ", 0), 0u) << redirected.out;
}

TEST(TevPorts, ConsoleThatFailsDuringTheReportGivesTheUntrappedReport) {
  // Standard output on /dev/full: the banner fails, then the report does,
  // and the run ends with the console's code.
  TempDir dir;
  const std::string path = dir.File("printer.prn");
  ProcessResult run = RunProcess(
      "/bin/sh",
      {"-c", "exec \"$0\" /RESET >/dev/full", testing::BuiltTool("tev")},
      PortOptions({{"TEV_LPT1", path}}));
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(ReadFileBytes(path), "");
  // Nothing reached the screen, so the note is all the user gets.
  EXPECT_EQ(run.err, "tev: standard output: No space left on device\n");
}

}  // namespace
}  // namespace tev
