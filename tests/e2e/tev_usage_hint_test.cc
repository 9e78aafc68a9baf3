// tev's answers to usage mistakes: the report on standard output keeps its
// bytes, and one hint line follows on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev::testing {
namespace {

TEST(TevUsageHint, FollowsTheUnchangedReportOnStandardError) {
  const std::string list =
      "tev: switches begin with a slash; tev /? lists them\n";
  const std::vector<std::string> twelve(12, "/FF");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error_line;
    std::string hint;  // empty: nothing on standard error
  } cases[] = {
      // What other programs take for their help and version. --help and
      // --version alone are taken (see TevConsole); in any other case or
      // company they are words like any other.
      {{"--HELP"}, 101, "Unknown command switch: --HELP", list},
      {{"--help", "/RESET"}, 101, "Unknown command switch: --HELP", list},
      {{"/RESET", "--help"}, 101, "Unknown command switch: --HELP", list},
      {{"--help "}, 101, "Unknown command switch: --HELP", list},
      {{"-h"}, 101, "Unknown command switch: -H", list},
      {{"--Version"}, 101, "Unknown command switch: --VERSION", list},
      {{"--version", "--help"}, 101, "Unknown command switch: --VERSION", list},
      {{"help"}, 101, "Unknown command switch: HELP", list},
      {{"-?"}, 101, "Unknown command switch: -?", list},
      {{"/HELP"},
       101,
       "Unknown command switch: /HELP",
       "tev: tev /? lists the switches\n"},
      {{"/h:x"},
       101,
       "Unknown command switch: /H:X",
       "tev: tev /? lists the switches\n"},
      // A word without its slash, or with a dash for it, that names a
      // switch; its value comes along.
      {{"reset"},
       101,
       "Unknown command switch: RESET",
       "tev: switches begin with a slash; did you mean /RESET?\n"},
      {{"/FF", "cpi:17"},
       101,
       "Unknown command switch: CPI:17",
       "tev: switches begin with a slash; did you mean /CPI:17?\n"},
      {{"--landscape"},
       101,
       "Unknown command switch: --LANDSCAPE",
       "tev: switches begin with a slash; did you mean /LANDSCAPE?\n"},
      // Any other word: where the switches are listed.
      {{"/RESET", "now"}, 101, "Unknown command switch: NOW", list},
      {{"-"}, 101, "Unknown command switch: -", list},
      // The bad values, with the good ones.
      {{"/CPI:12"},
       104,
       "Illegal CPI setting: 12 cpi",
       "tev: /CPI takes 10, 17 or 20, as in /CPI:17\n"},
      {{"/FEED"},
       105,
       "Illegal paper source: ",
       "tev: /FEED takes TRAY or ENVELOPE, as in /FEED:TRAY\n"},
      {{"/port:lpt4"},
       103,
       "Illegal port specified: LPT4",
       "tev: /PORT takes LPT1, LPT2, LPT3, COM1, COM2, COM3 or COM4, as in "
       "/PORT:LPT2\n"},
      {twelve, 9, "Unknown program error: # 9.",
       "tev: at most 11 switches are taken\n"},
      // An unknown switch, slash and all: the report says it.
      {{"/BOGUS"}, 101, "Unknown command switch: /BOGUS", ""},
      {{"/RES"}, 101, "Unknown command switch: /RES", ""},
      {{"/?", "/BOGUS"}, 101, "Unknown command switch: /BOGUS", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempDir dir;
    ProcessResult run = RunTev(dir, c.args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, ReportBytes(c.error_line));
    EXPECT_EQ(run.err, c.hint);
    EXPECT_TRUE(PortFilesIn(dir).empty());
  }
}

TEST(TevUsageHint, NoneAfterANormalRunOrAPortFailure) {
  TempDir dir;
  ProcessResult run = RunTev(dir, {"/RESET"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  // A refused write: the host note alone, even with a /PORT value stored.
  ProcessOptions options = PortOptions({{"TEV_LPT2", "/dev/full"}});
  run = RunProcess("tev", {"/FF", "/PORT:LPT2"}, options);
  EXPECT_EQ(run.status, 68);
  EXPECT_EQ(run.out, BannerBytes() + ReportBytes("Device unavailable: LPT2"));
  EXPECT_EQ(run.err, "tev: /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace tev::testing
