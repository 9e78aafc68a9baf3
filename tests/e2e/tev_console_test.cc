// The built tev run as a user runs it, with its ports backed by files:
// console bytes with standard output redirected, bytes on the wire, exit
// statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace tev::testing {
namespace {

const char kBanner[] =
    "\r\nTEV v1.46 - Copyright (c) the TEV developers\r\n\r\n";

std::string Report(const std::string& error_line) {
  return "TEV v1.46 Copyright (c) the TEV developers\r\n\r\nTEV Error - " +
         error_line + "\r\n\r\n";
}

// Runs tev with every port variable pointing into `dir`.
ProcessResult RunTev(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options;
  for (const char* port :
       {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"}) {
    options.env.emplace_back(std::string("TEV_") + port,
                             dir.File(std::string(port) + ".prn"));
  }
  options.null_input = true;
  options.timeout_ms = 10000;
  return RunProcess("tev", args, options);
}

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
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File(c.port_file + ".prn")), c.bytes);
  }
}

TEST(TevConsole, FileBackedPortIsAppendedTo) {
  TempDir dir;
  WriteFileBytes(dir.File("LPT1.prn"), "kept");
  ASSERT_EQ(RunTev(dir, {"/RESET"}).status, 0);
  ASSERT_EQ(RunTev(dir, {"/FF"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("LPT1.prn")),
            "kept\x1b"
            "E\r\n\f\r\n");
}

TEST(TevConsole, HelpScreen) {
  TempDir dir;
  ProcessResult result = RunTev(dir, {"/?", "/CPI:12"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "TEV v1.46 - Copyright (c) the TEV developers\r\n"
            "\r\n"
            "Changes DeskJet printing options.\r\n"
            "\r\n"
            "TEV [/PORT:LPT(1-3)|COM(1-4)] [/CPI:10|17|20] [/RESET] [/TEST] "
            "[/FF]\r\n"
            "    [/FEED:TRAY|ENVELOPE] [/DRAFT] [/LQ] [/PORTRAIT] [/LANDSCAPE] "
            "[/?]\r\n"
            "\r\n"
            "/PORT:      Uses LPT/COM1-4, default is LPT1.\r\n"
            "/CPI:       Changes to 10, 17, or 20 CPI.\r\n"
            "/RESET      Resets printer to power-on defaults.\r\n"
            "/TEST       Starts printer self test.\r\n"
            "/FF         Formfeed paper.\r\n"
            "/FEED       Feed in paper from tray or an envelope.\r\n"
            "/DRAFT      Turn on draft printing.\r\n"
            "/LQ         Turn on LQ printing.\r\n"
            "/PORTRAIT   Print using Portrait orientation.\r\n"
            "/LANDSCAPE  Print using Landscape orientation.\r\n"
            "/?          This help description.\r\n");
  // The port is never opened.
  EXPECT_FALSE(std::filesystem::exists(dir.File("LPT1.prn")));
}

TEST(TevConsole, RefusalsReportAndExitWithTheirCode) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error_line;
  } cases[] = {
      {{"/BOGUS"}, 101, "Unknown command switch: /BOGUS"},
      {{"/reset", "hello"}, 101, "Unknown command switch: HELLO"},
      {{"/RESET\t/TEST"}, 101, "Unknown command switch: /RESET\t/TEST"},
      {{"/PORT:LPT2:X"}, 103, "Illegal port specified: LPT2:X"},
      {{"/PORT"}, 103, "Illegal port specified: "},
      {{"/CPI:16"}, 104, "Illegal CPI setting: 16 cpi"},
      {{"/CPI:"}, 104, "Illegal CPI setting:  cpi"},
      {{"/FEED:DRAWER"}, 105, "Illegal paper source: DRAWER"},
      {std::vector<std::string>(12, "/FF"), 9, "Unknown program error: # 9."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProcessResult result = RunTev(dir, c.args);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status) << c.error_line;
    // Redirected: no clear sequence, only the four lines.
    EXPECT_EQ(result.out, Report(c.error_line));
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("LPT1.prn")));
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

}  // namespace
}  // namespace tev::testing
