// tev run as a user runs it, checked from the outside against what the
// command promises: the wire bytes of every command on every port kind, where
// /? stands on the line, the report's texts, and the port failures that reach
// the user after the banner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev::testing {
namespace {

TEST(TevAcceptance, AllSevenCommandsGoOutInTableOrderOnEachPort) {
  // Typed in the reverse of the order they are sent in.
  const std::vector<std::string> switches = {
      "/TEST",   "/FF",        "/FEED:ENVELOPE", "/LQ",
      "/CPI:20", "/LANDSCAPE", "/RESET"};
  const std::string raw_crlf =
      "\x1b"
      "E\r\n\x1b&l1O\r\n\x1b(s20H\b\r\r\n\x1b(s2Q\b\r\r\n\x1b&l3H\r\n\f\r\n"
      "\x1bz\r\n";
  const std::string lpt_n =
      "\x1b"
      "E\r\n\x1b&l1O\r\n\x1b(s20H\b\r\n\r\n\x1b(s2Q\b\r\n\r\n\x1b&l3H\r\n"
      "\f\r\n\x1bz\r\n";
  const std::string com =
      "\x1b"
      "E\r\x1b&l1O\r\x1b(s20H\b\r\r\x1b(s2Q\b\r\r\x1b&l3H\r\f\r\x1bz\r";
  const struct {
    std::string port_switch;  // empty: the default port
    std::string file;
    std::string bytes;
  } cases[] = {
      {"", "LPT1", raw_crlf},        {"/PORT:LPT1", "LPT1", lpt_n},
      {"/PORT:LPT2", "LPT2", lpt_n}, {"/PORT:LPT3", "LPT3", lpt_n},
      {"/PORT:COM1", "COM1", com},   {"/PORT:COM2", "COM2", com},
      {"/PORT:COM3", "COM3", com},   {"/PORT:COM4", "COM4", com},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port_switch);
    TempDir dir;
    std::vector<std::string> args = switches;
    if (!c.port_switch.empty()) args.push_back(c.port_switch);
    ProcessResult run = RunTev(dir, args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, BannerBytes());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(PortFilesIn(dir), std::vector<std::string>{c.file});
    EXPECT_EQ(ReadFileBytes(dir.File(c.file)), c.bytes);
  }
}

TEST(TevAcceptance, CommandTailRebuiltFromTheArguments) {
  const struct {
    std::vector<std::string> args;
    std::string file;
    std::string bytes;
  } cases[] = {
      // Empty arguments make runs of blanks: no token at all.
      {{"", "  ", ""}, "LPT1", ""},
      {{"/RESET", "", "/FF"},
       "LPT1",
       "\x1b"
       "E\r\n\f\r\n"},
      // The tail ends at the first CR, as DOS hands it over.
      {{"/RESET\r/BOGUS", "HELLO"},
       "LPT1",
       "\x1b"
       "E\r\n"},
      // Eleven switches, every one of them taken; the last port wins and
      // the earlier one is never opened.
      {{"/port:com1", "/draft", "/Cpi:17", "/feed:tray", "/portrait", "/ff",
        "/ff:now", "/lq", "/reset", "/test", "/PORT:LPT2"},
       "LPT2",
       "\x1b"
       "E\r\n\x1b&l0O\r\n\x1b(s16H\b\r\n\r\n\x1b(s2Q\b\r\n\r\n\x1b&l1H\r\n"
       "\f\r\n\x1bz\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    TempDir dir;
    ProcessResult run = RunTev(dir, c.args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, BannerBytes());
    EXPECT_EQ(PortFilesIn(dir), std::vector<std::string>{c.file});
    EXPECT_EQ(ReadFileBytes(dir.File(c.file)), c.bytes);
  }
}

TEST(TevAcceptance, HelpOnlyWhenNothingBeforeItFails) {
  const std::vector<std::string> eleven_helps(11, "/?");
  std::vector<std::string> twelve_helps(12, "/?");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error_line;  // empty: the help screen
    std::string hint;        // standard error
  } cases[] = {
      {{"/?:X"}, 0, "", ""},
      {{"/DRAFT", "/PORT:LPT2", "/?"}, 0, "", ""},
      {{"/?", "/PORT:LPT9", "/FEED:X"}, 0, "", ""},
      {eleven_helps, 0, "", ""},
      {{"/CPI:12", "/?"},
       104,
       "Illegal CPI setting: 12 cpi",
       "tev: /CPI takes 10, 17 or 20, as in /CPI:17\n"},
      {{"/?", "/BOGUS"}, 101, "Unknown command switch: /BOGUS", ""},
      {{"/?", "now"},
       101,
       "Unknown command switch: NOW",
       "tev: switches begin with a slash; tev /? lists them\n"},
      {twelve_helps, 9, "Unknown program error: # 9.",
       "tev: at most 11 switches are taken\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " and " + std::to_string(c.args.size()));
    TempDir dir;
    ProcessResult run = RunTev(dir, c.args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    if (c.error_line.empty()) {
      EXPECT_EQ(run.out.rfind("TEV v1.46 - ", 0), 0u) << run.out;
      EXPECT_NE(run.out.find("\r\n/?          This help description.\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(run.out, ReportBytes(c.error_line));
    }
    EXPECT_EQ(run.err, c.hint);
    EXPECT_TRUE(PortFilesIn(dir).empty());
  }
}

TEST(TevAcceptance, ReportNamesTheOffendingTextAsUpperCased) {
  std::vector<std::string> eleven_then_word(11, "/RESET");
  eleven_then_word.push_back("word");
  std::vector<std::string> twelve_then_word(12, "/RESET");
  twelve_then_word.push_back("word");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error_line;
  } cases[] = {
      {{"/feed:drawer"}, 105, "Illegal paper source: DRAWER"},
      {{"/FEED"}, 105, "Illegal paper source: "},
      {{"/cpi:17.0"}, 104, "Illegal CPI setting: 17.0 cpi"},
      {{"/port:lpt1:"}, 103, "Illegal port specified: LPT1:"},
      // Only a to z are raised to capitals.
      {{"/caf\xe9:x"}, 101, "Unknown command switch: /CAF\xe9:X"},
      {{"/bogus:a:b"}, 101, "Unknown command switch: /BOGUS:A:B"},
      // A bare word is refused in token order, before the twelfth switch
      // but not after it.
      {eleven_then_word, 101, "Unknown command switch: WORD"},
      {twelve_then_word, 9, "Unknown program error: # 9."},
      // 36 columns of "TEV Error - " and message: 44 more fit, 45 do not.
      {{"/PORT:" + std::string(44, 'P')},
       103,
       "Illegal port specified: " + std::string(44, 'P')},
      {{"/PORT:" + std::string(45, 'P')},
       103,
       "Illegal port specified: \r\n" + std::string(45, 'P')},
      // The name is cut to its 127 characters, the value kept.
      // (Built by append: GCC 12 warns falsely on "/" + std::string here.)
      {{std::string("/").append(200, 'N') + ":V"},
       101,
       "Unknown command switch: \r\n/" + std::string(127, 'N') + ":V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error_line);
    TempDir dir;
    ProcessResult run = RunTev(dir, c.args);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, ReportBytes(c.error_line));
    // Standard error carries the usage hint, which tev_usage_hint_test
    // checks.
    EXPECT_TRUE(PortFilesIn(dir).empty());
  }
}

TEST(TevAcceptance, PortFailureFollowsTheBannerWithItsNote) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const bool no_printer =
      access("/dev/lp0", F_OK) != 0 && access("/dev/usb/lp0", F_OK) != 0;
  // The default port then asks CUPS for the printer's queue; the server
  // named here is not there.
  const std::string no_server = dir.File("no-cups.sock");
  const std::string missing_note =
      "tev: neither /dev/lp0 nor /dev/usb/lp0 exists, and CUPS does not "
      "answer (No such file or directory); set TEV_LPT1 to the printer's "
      "device, a file, socket://HOST[:PORT] or ipp://HOST/ipp/print, or for "
      "a printer set up in CUPS TEV_LPT1=ipp://localhost/printers/QUEUE "
      "(lpstat -v lists the queues)\n";
  const struct {
    std::vector<std::string> args;
    std::string lpt1;  // TEV_LPT1, or empty to leave it unset
    int status;
    std::string error_line;  // empty: a normal run
    std::string note;
  } cases[] = {
      {{"/RESET"}, "", 68, "Device unavailable: ", missing_note},
      {{"/PORT:LPT1"}, "", 68, "Device unavailable: LPT1", missing_note},
      // One device, two channels: a refused write is 57 on the printer
      // device and 68 on LPT1:.
      {{"/FF", "/PORT:LPT1"},
       "/dev/full",
       68,
       "Device unavailable: LPT1",
       "tev: /dev/full: No space left on device\n"},
      // Nothing to send, so nothing is refused.
      {{}, "/dev/full", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpt1 + " " + c.error_line);
    if (c.lpt1.empty() && !no_printer) continue;
    ProcessOptions options;
    options.unset_env = {"TEV_LPT1"};
    if (!c.lpt1.empty()) options.env.emplace_back("TEV_LPT1", c.lpt1);
    options.env.emplace_back("CUPS_SERVER", no_server);
    options.null_input = true;
    options.timeout_ms = 10000;
    ProcessResult run = RunProcess("tev", c.args, options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    // Redirected: the banner stays, and the report follows it uncleared.
    EXPECT_EQ(run.out,
              BannerBytes() +
                  (c.error_line.empty() ? "" : ReportBytes(c.error_line)));
    EXPECT_EQ(run.err, c.note);
  }

  // A FIFO without a reader as a COM port: refused at once, not waited on.
  ProcessOptions options;
  options.env = {{"TEV_COM1", fifo}};
  options.null_input = true;
  options.timeout_ms = 5000;
  ProcessResult run = RunProcess("tev", {"/RESET", "/PORT:COM1"}, options);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 68);
  EXPECT_EQ(run.out, BannerBytes() + ReportBytes("Device unavailable: COM1"));
  EXPECT_EQ(run.err, "tev: " + fifo +
                         ": No such device or address; no program is "
                         "reading it\n");
}

}  // namespace
}  // namespace tev::testing
