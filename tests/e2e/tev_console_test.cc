// The built tev run as a user runs it, with its ports backed by files:
// console bytes with standard output redirected, bytes on the wire, exit
// statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/port_cases.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev::testing {
namespace {

// Runs tev with the raw terminal's slave as its standard input, output and
// error, so the bytes arrive as written.
TerminalResult RunTevOnTerminal(const TempDir& dir,
                                const std::vector<std::string>& args) {
  PseudoTerminal terminal;
  terminal.MakeOutputRaw();
  return RunInTerminal(terminal, "tev", args, {{"TEV_LPT1", dir.File("LPT1")}},
                       {}, {}, 10000);
}

TEST(TevConsole, SendsTheCommandsAndPrintsTheBanner) {
  for (const WireCase& c : WireCases()) {
    TempDir dir;
    ProcessResult result = RunTev(dir, c.args);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0) << c.args.size();
    EXPECT_EQ(result.out, BannerBytes());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File(c.port)), c.bytes);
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

TEST(TevConsole, HelpAndVersionAsTheWholeCommandLine) {
  const struct {
    std::string argument;
    std::string out;
  } cases[] = {
      {"--help", HelpScreenBytes()},
      {"--version", "TEV v1.46 - Copyright (c) the TEV developers\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    ProcessResult result = RunTev(dir, {c.argument});
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(PortFilesIn(dir).empty());
  }
  // Printed where the cursor stands, as /? is.
  TempDir dir;
  TerminalResult run = RunTevOnTerminal(dir, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, HelpScreenBytes());
  // A standard output that refuses the screen ends in the untrapped
  // report's status, as for /?.
  ProcessOptions options = PortOptions({});
  for (const char* argument : {"/?", "--help", "--version"}) {
    SCOPED_TRACE(argument);
    const ProcessResult full = RunProcess(
        "/bin/sh", {"-c", BuiltTool("tev") + " " + argument + " >/dev/full"},
        options);
    EXPECT_EQ(full.status, 57);
  }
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

TEST(TevConsole, ReportOnATerminalClearsTheScreenFirst) {
  TempDir dir;
  TerminalResult run = RunTevOnTerminal(dir, {"/FEED:DRAWER"});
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
